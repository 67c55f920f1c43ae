/*
 * Shows a single window with a cache's entries on the left and the paths behind the chosen entry
 * on the right. What the user does goes to the CacheViewerModel, which tells its observers, and
 * modelChanged() then copies the model's state into all the widgets. While that runs, `updating`
 * keeps the tree's signals from going back as if the user had acted. CacheEntriesModel reads the
 * viewer's lists in place and resets when their shape changes, while CachePathsModel keeps a copy
 * of its rows.
 */
#include "caches/ui/CacheViewerWindow.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeDatabase>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "caches/index/ContentIndex.h"
#include "core/ui/Images.h"
#include "core/ui/WindowFrame.h"
#include "platform/desktop/ui/Workspace.h"

namespace tarnivo {

namespace {

// The one open window. It deletes itself on closing, which turns the QPointer null, so the next
// show() makes a new one.
QPointer<CacheViewerWindow>& kept()
{
    static QPointer<CacheViewerWindow> window;
    return window;
}

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The internal id that marks a group's row. An entry inside a group carries the group's position
// instead, so this value must not be a possible position.
constexpr quintptr topLevel = ~quintptr(0);

} // namespace

// The shown list: its entries flat, or its groups with their entries below them.
class CacheEntriesModel final : public QAbstractItemModel {
  public:
    explicit CacheEntriesModel(CacheViewerModel& viewer, QObject* parent) : QAbstractItemModel(parent), viewer(viewer) {}

    // Rows made anew when the shown list changed; nothing happens otherwise.
    bool follow()
    {
        const auto& section = viewer.shownSection();
        // The list is told apart by its address and sizes together with the viewer's settings, so
        // no strings are compared, however long the list is.
        const Shape now{viewer.displayKind(), viewer.selectedCacheID(), viewer.isGrouped(), section.filtered().data(),
                        section.filtered().size(), section.grouped().size()};
        if (now == shape)
            return false;
        beginResetModel();
        // Set between the two reset calls, because index(), parent() and rowCount() go by
        // shape.grouped and the view asks them again once the reset ends.
        shape = now;
        endResetModel();
        return true;
    }
    bool grouped() const { return shape.grouped; }
    // Null for an invalid index and for a group's row. The pointer leads into the viewer's own
    // list, so use it before that list can change. In a grouped list, row 2 with internal id 1 is
    // the third entry of the second group.
    const std::string* entry(const QModelIndex& index) const
    {
        const auto& section = viewer.shownSection();
        if (!index.isValid())
            return nullptr;
        if (!shape.grouped)
            return &section.filtered()[std::size_t(index.row())];
        if (index.internalId() == topLevel)
            return nullptr;
        return &section.grouped()[index.internalId()].entries[std::size_t(index.row())];
    }
    // Empty for an entry and for any row of a flat list, so only a group's row gives its key.
    std::string groupKey(const QModelIndex& index) const
    {
        return shape.grouped && index.isValid() && index.internalId() == topLevel
                   ? viewer.shownSection().grouped()[std::size_t(index.row())].key
                   : std::string();
    }
    // Searches from the start and gives the first match, or an invalid index when the entry is
    // filtered out. An entry that is in several groups is found in the first of them.
    QModelIndex indexOf(const std::string& wanted) const
    {
        const auto& section = viewer.shownSection();
        if (!shape.grouped) {
            auto found = std::ranges::find(section.filtered(), wanted);
            return found == section.filtered().end() ? QModelIndex()
                                                     : index(int(found - section.filtered().begin()), 0);
        }
        for (std::size_t g = 0; g < section.grouped().size(); ++g) {
            const auto& entries = section.grouped()[g].entries;
            // Builds the same index that index() would give for this row under group g.
            if (auto found = std::ranges::find(entries, wanted); found != entries.end())
                return createIndex(int(found - entries.begin()), 0, quintptr(g));
        }
        return {};
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (column != 0 || row < 0)
            return {};
        // The internal id says what a row is: 0 in a flat list, topLevel for a group, and for an
        // entry the row of its group, which is all parent() needs to find the way back.
        if (!parent.isValid())
            return createIndex(row, 0, shape.grouped ? topLevel : quintptr(0));
        return createIndex(row, 0, quintptr(parent.row()));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!shape.grouped || !child.isValid() || child.internalId() == topLevel)
            return {};
        // An entry with internal id 3 belongs to the group in row 3. The result must equal what
        // index() gives for that group, id included, or the view would take them for two different
        // rows.
        return createIndex(int(child.internalId()), 0, topLevel);
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        const auto& section = viewer.shownSection();
        if (!parent.isValid())
            return int(shape.grouped ? section.grouped().size() : section.filtered().size());
        // Only groups have rows below them; an entry, grouped or flat, falls through to 0.
        if (shape.grouped && parent.internalId() == topLevel)
            return int(section.grouped()[std::size_t(parent.row())].entries.size());
        return 0;
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (auto* text = entry(index))
            return qs(*text);
        return qs(groupKey(index));
    }
    QVariant headerData(int, Qt::Orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return viewer.displayKind() == CacheViewerDisplayKind::words ? "Words" : "Files/Folders";
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // A group's row can be opened and closed but not selected, as it has no paths of its own.
        return entry(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
    }

  private:
    // What the rows were last built from. The `entries` pointer serves for comparison alone and is
    // not followed, so it may outlive the list it was taken from.
    struct Shape {
        CacheViewerDisplayKind kind = CacheViewerDisplayKind::filesFolders;
        std::optional<Uuid> cache;
        bool grouped = false;
        const std::string* entries = nullptr;
        std::size_t count = 0, groups = 0;
        bool operator==(const Shape&) const = default;
    };
    // Not owned. The window deletes the tree, and this model as the tree's child, while the viewer
    // still exists.
    CacheViewerModel& viewer;
    // A count that no real list has, so the first follow() resets even when the viewer's list is
    // empty.
    Shape shape{.count = std::size_t(-1)};
};

// The paths behind the chosen entry.
class CachePathsModel final : public QAbstractListModel {
  public:
    explicit CachePathsModel(QObject* parent) : QAbstractListModel(parent) {}

    // Compares the items themselves, since a reset drops the view's selection: a change elsewhere
    // in the viewer leaves the chosen rows alone.
    void follow(const std::vector<FSPathItem>& items)
    {
        if (items == shown)
            return;
        beginResetModel();
        shown = items;
        endResetModel();
    }
    const FSPathItem& item(int row) const { return shown[std::size_t(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const auto& item = shown[std::size_t(index.row())];
        if (role == Qt::DisplayRole)
            return qs(item.displayPath());
        if (role == Qt::DecorationRole) {
            // A folder shows its own icon; a file the icon of its extension's type, without reading it.
            if (item.isDirectory)
                return QFileIconProvider().icon(QFileInfo(qs(item.path)));
            // The list is empty for a name of unknown type, and the icon is null when the theme
            // lacks it; both end at the "doc" symbol.
            const auto types = QMimeDatabase().mimeTypesForFileName(qs(item.path));
            QIcon icon = types.isEmpty() ? QIcon() : QIcon::fromTheme(types.front().iconName());
            return icon.isNull() ? Images::loadSymbol("doc") : icon;
        }
        return {};
    }

  private:
    std::vector<FSPathItem> shown;
};

// An open window is only brought forward and keeps the source it was made with; the new
// `cacheSource` is then not used.
CacheViewerWindow* CacheViewerWindow::show(std::function<CacheViewerModel::Caches()> cacheSource)
{
    if (!kept()) {
        kept() = new CacheViewerWindow(std::move(cacheSource));
        // The class name is needed because the static show() hides the one from QWidget.
        kept()->QWidget::show();
        kept()->viewer->appeared();
    }
    WindowFrame::bringForward(*kept());
    return kept();
}

// Null while no window is open.
CacheViewerWindow* CacheViewerWindow::shown()
{
    return kept();
}

CacheViewerWindow::CacheViewerWindow(std::function<CacheViewerModel::Caches()> cacheSource)
    : viewer(CacheViewerModel::create(std::move(cacheSource)))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Cache Viewer");
    WindowFrame::closesWithCloseKey(*this);
    setMinimumSize(600, 400);
    resize(1224, 612);
    // Centres the window by subtracting its own middle from that of the free screen area. With
    // 1920 by 1040 free at the origin, 959,519 less 611,305 puts the corner at 348,214. Without a
    // screen the position is left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* layout = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    cacheMenu = new QComboBox(this);
    cacheMenu->setObjectName("cacheMenu");
    kindMenu = new QComboBox(this);
    kindMenu->setObjectName("kindMenu");
    // Each item carries its enum value as data, and both the handlers and modelChanged() go by
    // that, so the order of the items is free to change.
    for (auto kind : {CacheViewerDisplayKind::filesFolders, CacheViewerDisplayKind::words})
        kindMenu->addItem(qs(CacheViewerModel::title(kind)), int(kind));
    busy = new QProgressBar(this);
    // An empty range makes the bar show endless motion instead of a percentage.
    busy->setRange(0, 0);
    busy->setFixedWidth(60);
    busy->setTextVisible(false);
    filter = new QLineEdit(this);
    filter->setObjectName("filter");
    filter->setFixedWidth(240);
    filter->setPlaceholderText("Filter (return to apply)");
    filter->setClearButtonEnabled(true);
    modeMenu = new QComboBox(this);
    modeMenu->setObjectName("modeMenu");
    modeMenu->setFixedWidth(120);
    for (auto mode : {CacheViewerSearchMode::includes, CacheViewerSearchMode::startsWith})
        modeMenu->addItem(qs(CacheViewerModel::title(mode)), int(mode));
    // Item 1 is startsWith, by the order of the loop above; modelChanged() at the end of the
    // constructor then sets the viewer's own mode.
    modeMenu->setCurrentIndex(1);
    toolbar->addWidget(cacheMenu);
    toolbar->addWidget(kindMenu);
    toolbar->addWidget(busy);
    toolbar->addStretch(1);
    toolbar->addWidget(filter);
    toolbar->addWidget(modeMenu);
    layout->addLayout(toolbar);

    auto* splitter = new QSplitter(this);
    entries = new QTreeView(splitter);
    entries->setObjectName("entries");
    // Owned by the tree, so the two are deleted together.
    entriesModel = new CacheEntriesModel(*viewer, entries);
    entries->setModel(entriesModel);
    entries->setUniformRowHeights(true);
    entries->setAlternatingRowColors(true);
    entries->setTextElideMode(Qt::ElideMiddle);
    entries->setMinimumWidth(300);
    paths = new QListView(splitter);
    paths->setObjectName("paths");
    pathsModel = new CachePathsModel(paths);
    paths->setModel(pathsModel);
    paths->setAlternatingRowColors(true);
    paths->setUniformItemSizes(true);
    paths->setIconSize(QSize(16, 16));
    paths->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Makes the list emit customContextMenuRequested, which showPathsMenu() answers.
    paths->setContextMenuPolicy(Qt::CustomContextMenu);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    status = new QLabel(this);
    status->setObjectName("status");
    status->setAlignment(Qt::AlignCenter);
    layout->addWidget(status);

    // `activated` is sent for the user's choices only and not for setCurrentIndex(), so the three
    // menus need no `updating` check.
    connect(cacheMenu, &QComboBox::activated, this, [this](int index) {
        const auto text = cacheMenu->itemData(index).toString().toStdString();
        viewer->selectCache(Uuid::fromString(text));
    });
    connect(kindMenu, &QComboBox::activated, this, [this](int index) {
        viewer->setDisplayKind(CacheViewerDisplayKind(kindMenu->itemData(index).toInt()));
    });
    connect(modeMenu, &QComboBox::activated, this, [this](int index) {
        viewer->setSearchMode(CacheViewerSearchMode(modeMenu->itemData(index).toInt()));
    });
    connect(filter, &QLineEdit::returnPressed, this, [this] { viewer->commitSearchText(filter->text().toStdString()); });
    // expand() in modelChanged() sends this signal as well; the check keeps that from being
    // recorded as the user's doing.
    connect(entries, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!updating)
            viewer->setGroupExpanded(entriesModel->groupKey(index), true);
    });
    connect(entries, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!updating)
            viewer->setGroupExpanded(entriesModel->groupKey(index), false);
    });
    // setModel() creates the selection model, so this connection has to come after it. Moving to a
    // group's row gives no entry text and so clears the viewer's selection.
    connect(entries->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (updating)
            return;
        const auto* text = entriesModel->entry(current);
        viewer->listSelected(text ? std::optional(*text) : std::nullopt);
    });
    connect(paths, &QListView::customContextMenuRequested, this, [this](const QPoint& at) { showPathsMenu(at); });

    // Later changes arrive through the observer; the direct call fills the widgets for the first
    // time.
    observer = viewer->changeObservers.add([this] { modelChanged(); });
    modelChanged();
}

// Left to QWidget's destructor, the children would be deleted only after this class's members, the
// viewer among them, were gone.
CacheViewerWindow::~CacheViewerWindow()
{
    // The views read the models this object owns: they go first.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The observer holds a plain `this`, so it must not stay registered after the window.
    viewer->changeObservers.remove(observer);
}

// Brings every widget in line with the viewer, whatever the change was. The entries model follows
// before the selection is set, because the indexes used for it must belong to the new rows.
void CacheViewerWindow::modelChanged()
{
    updating = true;
    cacheMenu->clear();
    for (const auto& cache : viewer->caches())
        cacheMenu->addItem(qs(cache->displayName), qs(cache->id.toString()));
    if (viewer->caches().empty())
        cacheMenu->addItem("No caches available");
    // An id that is not in the list gives -1, which leaves the menu with nothing chosen.
    if (auto id = viewer->selectedCacheID())
        cacheMenu->setCurrentIndex(cacheMenu->findData(qs(id->toString())));
    kindMenu->setCurrentIndex(kindMenu->findData(int(viewer->displayKind())));
    modeMenu->setCurrentIndex(modeMenu->findData(int(viewer->searchMode())));
    busy->setVisible(viewer->isLoading());
    entries->setMinimumWidth(viewer->displayKind() == CacheViewerDisplayKind::words ? 200 : 300);

    // follow() stands first because it must run on each change, grouped or not. A reset closes all
    // groups, so the open ones are restored from the viewer's record; without a reset the tree is
    // left as it is.
    if (entriesModel->follow() && entriesModel->grouped()) {
        // Groups the user opened stay open through a new filter.
        for (int row = 0; row < entriesModel->rowCount(); ++row) {
            const auto index = entriesModel->index(row, 0);
            if (viewer->isGroupExpanded(entriesModel->groupKey(index)))
                entries->expand(index);
        }
    }
    const auto& section = viewer->shownSection();
    // Compared by text and not by position. If the user picked an entry in its second group, it
    // already matches and stays there, whereas indexOf() would move the choice to the first group.
    // After a reset there is no current row, so the selection is looked up again.
    const auto current = entriesModel->entry(entries->currentIndex());
    if (section.selected() && (!current || *current != *section.selected()))
        entries->setCurrentIndex(entriesModel->indexOf(*section.selected()));
    else if (!section.selected())
        entries->setCurrentIndex({});
    pathsModel->follow(section.paths());
    paths->setVisible(section.selected().has_value());
    status->setText(qs(viewer->statusText()));
    // Lowered last: the signals raised by the changes above arrive during those calls, while the
    // flag is still set.
    updating = false;
}

void CacheViewerWindow::showPathsMenu(const QPoint& position)
{
    const QModelIndex clicked = paths->indexAt(position);
    if (!clicked.isValid())
        return;
    // The selected rows, else the row whose menu this is.
    std::vector<FSPathItem> targets;
    // The items are copied, because the menu runs its own event loop and the list may change
    // before the user chooses.
    for (const QModelIndex& index : paths->selectionModel()->selectedIndexes())
        targets.push_back(pathsModel->item(index.row()));
    if (targets.empty())
        targets.push_back(pathsModel->item(clicked.row()));
    QMenu menu(this);
    QAction* reveal = menu.addAction("Show in File Manager");
    QAction* copy = menu.addAction("Copy Path");
    // The position is relative to the viewport, so the viewport does the conversion. A dismissed
    // menu returns null, which matches neither action.
    QAction* chosen = menu.exec(paths->viewport()->mapToGlobal(position));
    if (chosen == reveal) {
        std::vector<std::filesystem::path> files;
        for (const auto& target : targets)
            files.emplace_back(target.path);
        Workspace::activateFileViewerSelecting(files);
    } else if (chosen == copy) {
        QStringList lines;
        for (const auto& target : targets)
            lines << qs(target.path);
        // Paths are joined by line breaks with none at the end, so a single path is copied as it
        // is.
        QGuiApplication::clipboard()->setText(lines.join('\n'));
    }
}

} // namespace tarnivo

/*
 * Draws the view model's sections as a two-level tree, or a hint label when no section has
 * entries. The view model's change callback runs rebuild(), which fills the item model afresh and
 * numbers the entries into `rowNodes`; nodeAt() turns a tree index back into its entry through
 * that number. Clicks, menus and drops call the view model or the stores, and the `rebuilding`
 * flag keeps signals raised by the refill from being taken for user input. An event filter on the
 * tree's viewport handles section reordering and passes file drags on to the view's own drop
 * handlers.
 */
#include "sidebar/ui/SidebarView.h"

#include <filesystem>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "platform/desktop/ui/Workspace.h"
#include "query/FavoriteFolders.h"
#include "sidebar/ui/SidebarIcons.h"

namespace tarnivo {

namespace {

// Entries carry their number in `rowNodes` under this role; section headers carry their section
// key under nodeRole + 1.
constexpr int nodeRole = Qt::UserRole + 1;

struct Toggle {
    const char* title;
    const char* key;
};
// Title and key can differ in wording: "Favorites" is switched by sidebarShouldShowQuickFolders.
// The menu lists them in this order.
constexpr Toggle categoryToggles[] = {
    {"Saved Searches", "sidebarShouldShowSavedSearches"}, {"Changed", "sidebarShouldShowChanged"},
    {"Downloads", "sidebarShouldShowDownloads"},          {"History", "sidebarShouldShowHistory"},
    {"Favorites", "sidebarShouldShowQuickFolders"},       {"Recent", "sidebarShouldShowPopular"},
};

// The same string finds the expansion state and travels with a dragged section, so both must come
// from here.
std::string sectionKey(const SidebarNode& node)
{
    return node.key.value_or(node.name);
}

} // namespace

SidebarView::SidebarView(SidebarViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel(viewModel),
      expandedSections(PreferenceValue::SidebarExpandedSections(viewModel.defaults()))
{
    setObjectName("SidebarView");
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(this);
    layout->addWidget(stack);

    tree = new QTreeView(stack);
    tree->setHeaderHidden(true);
    tree->setAccessibleName("Sidebar");
    // Long histories make long lists: rows of one height are laid out without asking each.
    tree->setUniformRowHeights(true);
    tree->setIconSize(QSize(16, 16));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Sections are dragged to reorder them, folders dropped to become favourites: the list's filter
    // handles both.
    tree->setAcceptDrops(true);
    // Mouse and drop events of a scroll area arrive at its viewport, so a filter on the tree
    // itself would miss them.
    tree->viewport()->installEventFilter(this);
    items = new QStandardItemModel(this);
    tree->setModel(items);
    stack->addWidget(tree);

    hintLabel = new QLabel(hintText, stack);
    hintLabel->setWordWrap(true);
    hintLabel->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    hintLabel->setForegroundRole(QPalette::PlaceholderText);
    hintLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    stack->addWidget(hintLabel);

    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (rebuilding)
            return;
        // The entry is captured rather than its row number, which a rebuild before the queued call
        // could give to another entry. The QPointer covers a view destroyed in the meantime.
        if (auto node = nodeAt(index))
            MainQueue::post([self = QPointer(this), node] {
                if (self)
                    self->viewModel.select(node);
            });
    });
    connect(tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        this->viewModel.openTarget(nodeAt(index), [](const std::string& path) { Workspace::open(path); });
    });
    connect(tree, &QTreeView::expanded, this, [this] { saveExpansion(); });
    connect(tree, &QTreeView::collapsed, this, [this] { saveExpansion(); });
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = contextMenuItems(nodeAt(tree->indexAt(at)), this);
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(tree->viewport()->mapToGlobal(at));
    });
    connect(hintLabel, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = contextMenuItems(nullptr, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(hintLabel->mapToGlobal(at));
    });
    modelObserver = viewModel.changes.add([this] { rebuild(); });
    rebuild();
}

SidebarView::~SidebarView()
{
    // The callback captures `this`; the view model must still be alive here.
    viewModel.changes.remove(modelObserver);
}

bool SidebarView::hasVisibleSections() const
{
    return std::ranges::any_of(viewModel.nodes,
                               [](const SidebarNode::Ptr& node) { return node->children && !node->children->empty(); });
}

SidebarNode::Ptr SidebarView::nodeAt(const QModelIndex& index) const
{
    if (!index.isValid() || !index.parent().isValid())
        return nullptr;
    bool ok = false;
    const auto row = index.data(nodeRole).toULongLong(&ok);
    return ok && row < rowNodes.size() ? rowNodes[row] : nullptr;
}

void SidebarView::rebuild()
{
    rebuilding = true;
    items->clear();
    rowNodes.clear();
    for (const auto& section : viewModel.nodes) {
        // The same test as in hasVisibleSections(), so the hint shows exactly when the tree gets
        // no rows.
        if (!section->children || section->children->empty())
            continue;
        auto* header = new QStandardItem(QString::fromStdString(section->name));
        header->setData(QString::fromStdString(sectionKey(*section)), nodeRole + 1);
        header->setSelectable(false);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        QList<QStandardItem*> rows;
        rows.reserve(qsizetype(section->children->size()));
        for (const auto& child : *section->children) {
            auto* row = new QStandardItem(QString::fromStdString(child->name));
            if (child->image)
                row->setIcon(sidebarIcon(*child->image));
            // Numbers run on across sections: with 2 and 3 entries, the first section gets 0 and
            // 1, the second 2 to 4. The number is taken before push_back(), so it equals the
            // entry's place in `rowNodes`.
            row->setData(qulonglong(rowNodes.size()), nodeRole);
            rowNodes.push_back(child);
            rows.append(row);
        }
        header->appendRows(rows);
        items->appendRow(header);
        const auto found = expandedSections.find(sectionKey(*section));
        // A section with no stored state starts expanded. The header has a valid index only once
        // it is in the model, hence after appendRow().
        tree->setExpanded(header->index(), found == expandedSections.end() || found->second);
    }
    stack->setCurrentWidget(hasVisibleSections() ? static_cast<QWidget*>(tree) : hintLabel);
    rebuilding = false;
}

void SidebarView::saveExpansion()
{
    // rebuild() expands sections itself, which raises the same signals; saving then would write
    // the state of a half-filled tree.
    if (rebuilding)
        return;
    // Entries of the map are overwritten one by one, so a section that is not listed now keeps its
    // stored state for when it returns.
    for (int row = 0; row < items->rowCount(); ++row) {
        const QModelIndex index = items->index(row, 0);
        expandedSections[index.data(nodeRole + 1).toString().toStdString()] = tree->isExpanded(index);
    }
    viewModel.defaults().set(expandedSectionsKey, DefaultsValue(expandedSections));
}

void SidebarView::addCategoryToggles(QMenu& menu)
{
    for (const auto& toggle : categoryToggles) {
        const bool on = viewModel.defaults().boolValue(toggle.key);
        auto* action = menu.addAction(toggle.title);
        action->setCheckable(true);
        action->setChecked(on);
        action->setObjectName(QString("sidebarCategoryToggle-%1-%2").arg(toggle.title, on ? "on" : "off"));
        // Connected after setChecked(), which would otherwise emit toggled and write the
        // preference while the menu is being built.
        connect(action, &QAction::toggled, this, [this, key = toggle.key](bool value) {
            viewModel.defaults().set(key, value);
            Preferences::PostDidChangeNotification();
        });
    }
}

QMenu* SidebarView::contextMenuItems(const SidebarNode::Ptr& node, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (node) {
        DefaultsStore& store = viewModel.defaults();
        auto* remove = menu->addAction("Delete", this, [this, node] {
            node->deleteEntry(viewModel.defaults());
            viewModel.reload();
        });
        remove->setEnabled(deletable(node->type));
        const auto paths = FavoriteFolders(store).paths();
        auto* add = menu->addAction("Add to Favorites", this, [this, node] {
            if (node->targetURL)
                FavoriteFolders::addFavourite(*node->targetURL, viewModel.defaults());
        });
        // Offered for a recent entry whose target is not yet a favourite; `paths` is the list as
        // it was when the menu was built.
        add->setEnabled(node->type == SidebarNodeCategory::recent && node->targetURL &&
                        std::ranges::find(paths, *node->targetURL) == paths.end());
        menu->addSeparator();
        // The URL is worked out again when the action runs, as it may have changed since the menu
        // was built.
        auto* open = menu->addAction("Open in File Manager", this, [this, node] {
            if (auto url = node->url(viewModel.defaults()))
                Workspace::open(*url);
        });
        open->setEnabled(node->url(store).has_value());
        if (viewModel.canOpenInWindow()) {
            auto* window =
                menu->addAction("Open In Window", this, [this, node] { viewModel.openInWindow(node); });
            window->setEnabled(open->isEnabled());
        }
        menu->addSeparator();
    }
    addCategoryToggles(*menu);
    return menu;
}

void SidebarView::dropFolders(const std::vector<std::string>& paths)
{
    for (const auto& path : paths) {
        // With an error code, a path that cannot be examined counts as no folder instead of
        // throwing.
        std::error_code error;
        if (!std::filesystem::is_directory(path, error))
            continue;
        FavoriteFolders::addFavourite(path, viewModel.defaults());
        viewModel.reload();
    }
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != tree->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QModelIndex index = tree->indexAt(press->position().toPoint());
        // Pressing anything else clears the last header, so a drag cannot start from an earlier
        // press. The index is persistent because a rebuild between press and move would leave a
        // plain one dangling; this one turns invalid.
        pressedSection = press->button() == Qt::LeftButton && index.isValid() && !index.parent().isValid()
                             ? QPersistentModelIndex(index)
                             : QPersistentModelIndex();
        pressedAt = press->position().toPoint();
        // The tree still needs the press, to select or expand.
        return false;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        // With a start distance of 10, a move by 6 across and 3 down (9) is still a click; 6 and 4
        // starts the drag.
        if (!pressedSection.isValid() || !(move->buttons() & Qt::LeftButton) ||
            (move->position().toPoint() - pressedAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        auto* data = new QMimeData;
        data->setData(reorderType, pressedSection.data(nodeRole + 1).toString().toUtf8());
        // Cleared after its key is copied and before exec(), which runs its own event loop until
        // the drop.
        pressedSection = QPersistentModelIndex();
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return listDragEvent(event);
    default:
        return false;
    }
}

bool SidebarView::listDragEvent(QEvent* event)
{
    // Enter and move events derive from QDropEvent, so the cast holds for all three types.
    auto* drag = static_cast<QDropEvent*>(event);
    if (!drag->mimeData()->hasFormat(reorderType)) {
        if (event->type() == QEvent::Drop)
            dropEvent(drag);
        else
            dragMoveEvent(static_cast<QDragMoveEvent*>(event));
        return true;
    }
    // Onto a section: after it; onto no row: to the front; onto an entry: nowhere. The drag is taken in
    // wherever it comes in, even over an entry: a refused enter would refuse it the rest of the way.
    const QModelIndex target = tree->indexAt(drag->position().toPoint());
    if (target.parent().isValid() && event->type() != QEvent::DragEnter) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::MoveAction);
    drag->accept();
    if (event->type() == QEvent::Drop) {
        std::optional<std::string> after;
        // Copied out before moveSection(), since a rebuild would invalidate `target`.
        if (target.isValid())
            after = target.data(nodeRole + 1).toString().toStdString();
        viewModel.moveSection(QString::fromUtf8(drag->mimeData()->data(reorderType)).toStdString(), after);
    }
    return true;
}

void SidebarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SidebarView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SidebarView::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    event->setAccepted(!event->mimeData()->urls().isEmpty());
    dropFolders(paths);
}

} // namespace tarnivo

/*
 * Builds the pane where disk caching is set up: the general switches, the list of caches, and a
 * details section for the selected one. User actions write to the defaults or call
 * `CachingSettingsModel`, whose change observer runs `modelChanged`, and that brings the rows,
 * selection, activity controls and details back in line with the model. `refresh` does the same
 * for what the defaults hold. The delegate paints each row from a presentation snapshot, while
 * running activities get real widgets laid over their rows. The model must exist before the
 * widgets, and the widgets must go before it.
 */
#include "caches/ui/CachingSettingsPane.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "caches/manage/CacheRowPresentation.h"
#include "caches/manage/CachingPane.h"
#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/Preferences.h"
#include "core/ui/ActivityWindowModern.h"
#include "core/ui/ErrorAlert.h"
#include "core/ui/Images.h"

// Lets a QVariant carry a row's presentation from `CacheListModel::data` to the delegate's
// `paint`. The macro specialises a Qt template, so it has to stand outside the namespace.
Q_DECLARE_METATYPE(std::shared_ptr<tarnivo::CacheRowPresentation>)

namespace tarnivo {

namespace {

// Roles above `Qt::UserRole` are free for an application's own data, so this cannot clash with the
// roles the view asks for itself.
constexpr int presentationRole = Qt::UserRole + 1;
// Holds the name line and a second line of usual height. For a row starting at 0 the second line
// covers 25 to 40, which leaves five pixels below it.
constexpr int rowHeight = 46;
constexpr int cancelWidth = 22;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// The area of a row's stop button, at its right edge.
QRect cancelRect(const QRect& row)
{
    // Takes the whole row, not the inset area that `paint` draws in. A row 300 wide starting at 0
    // has `right()` 299, so the button starts at 299 - 22 - 6 = 271. Painting and button placement
    // share this, so the name stops short of the button.
    return QRect(row.right() - cancelWidth - 6, row.top() + 6, cancelWidth, 18);
}

// The area of a row's second line: the last update, or the running activity's progress.
QRect secondLineRect(const QRect& row)
{
    // The insets here must match those in `paint`, or text and progress would stand apart from the
    // name above them. A 300 by 46 row at 0,0 gives left 42, top 25, width 293 - 6 - 40 = 247 and
    // height 16. The height is the same for an empty rectangle, which `followActivities` relies
    // on.
    const QRect area = row.adjusted(6, 2, -6, -2);
    return QRect(area.left() + 36, area.top() + 23, area.right() - area.left() - 40, 16);
}

// The accent border the list wears while files are dragged over it.
class DropTargetBorder final : public QWidget {
  public:
    explicit DropTargetBorder(QWidget* list) : QWidget(list)
    {
        // The border covers the whole list, so without this it would take the presses and drags
        // meant for the rows below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().highlight().color(), 2));
        // A pen two wide reaches one pixel to either side of its path, so the path is drawn one
        // pixel in to keep the stroke from being cut at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

// The Qt views' list of the model's caches; each row carries its presentation.
class CacheRowsDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The model answers this role only for rows that had to grow. For the others the variant
        // is invalid and the usual height applies.
        const QVariant height = index.data(Qt::SizeHintRole);
        return {option.rect.width(), height.isValid() ? height.toInt() : rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row is painted from this snapshot alone, so the delegate needs no access to the
        // cache or its activity. An index without a presentation is left blank.
        const auto row = index.data(presentationRole).value<std::shared_ptr<CacheRowPresentation>>();
        if (!row)
            return;
        // The view uses one painter for many rows, so the pens, brushes and fonts set below must
        // not leak into the next row.
        painter->save();
        const QRect area = option.rect.adjusted(6, 2, -6, -2);
        if (option.state & QStyle::State_Selected) {
            QColor accent = option.palette.highlight().color();
            painter->setPen(QPen(QColor(accent.red(), accent.green(), accent.blue(), 178), 1));
            painter->setBrush(QColor(accent.red(), accent.green(), accent.blue(), 20));
            painter->drawRoundedRect(area, 5, 5);
        }
        const QIcon icon = row->iconPath ? QFileIconProvider().icon(QFileInfo(qs(*row->iconPath)))
                                         : Images::loadSymbol("externaldrive");
        // Dimming is for the icon only; the opacity goes back to full before any text is drawn.
        painter->setOpacity(row->dimmed ? 0.5 : 1.0);
        icon.paint(painter, QRect(area.left() + 4, area.top() + 4, 24, 24));
        painter->setOpacity(1.0);

        QFont caption = option.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        const QColor secondary = option.palette.color(QPalette::PlaceholderText);
        const int textLeft = area.left() + 36;
        // The name may run up to this x. Each kind of trailing item moves it left, which is why
        // the trailing item is handled before the name is drawn.
        int trailingLeft = area.right() - 4;
        painter->setFont(caption);
        switch (row->trailing) {
        case CacheRowPresentation::Trailing::cancelButton: // a button of its own, over the row
            trailingLeft = cancelRect(option.rect).left() - 6;
            break;
        case CacheRowPresentation::Trailing::badge: {
            const QString text = qs(row->trailingText);
            // The extra 12 leaves six pixels on each side of the text, where the half-circle ends
            // are: a text 60 wide gets a badge 72 wide.
            const int width = QFontMetrics(caption).horizontalAdvance(text) + 12;
            const QRect badge(area.right() - 4 - width, area.top() + 6, width, QFontMetrics(caption).height() + 2);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(secondary.red(), secondary.green(), secondary.blue(), 38));
            painter->drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
            painter->setPen(secondary);
            painter->drawText(badge, Qt::AlignCenter, text);
            trailingLeft = badge.left() - 6;
            break;
        }
        case CacheRowPresentation::Trailing::text: {
            const QString text = qs(row->trailingText);
            const int width = QFontMetrics(caption).horizontalAdvance(text);
            painter->setPen(secondary);
            painter->drawText(QRect(area.right() - 4 - width, area.top() + 4, width, 20), Qt::AlignVCenter, text);
            trailingLeft = area.right() - 4 - width - 8;
            break;
        }
        }
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Text));
        // A wide trailing text in a narrow row can push the limit left of where the name starts.
        // The width then becomes 0 instead of negative, and the name gives way.
        const QRect nameRect(textLeft, area.top() + 3, std::max(0, trailingLeft - textLeft), 20);
        painter->drawText(nameRect, Qt::AlignVCenter,
                          QFontMetrics(option.font).elidedText(qs(row->name), Qt::ElideMiddle, nameRect.width()));
        if (!row->showsProgress) { // the progress is a view of its own, over the row
            painter->setFont(caption);
            painter->setPen(secondary);
            const QRect secondRect = secondLineRect(option.rect);
            painter->drawText(secondRect, Qt::AlignVCenter,
                              QFontMetrics(caption).elidedText(qs(row->secondLine), Qt::ElideMiddle, secondRect.width()));
        }
        painter->restore();
    }
};

} // namespace

// The caches as rows, each with what its row shows now.
class CacheListModel final : public QAbstractListModel {
  public:
    // Keeps a reference to the settings model, which therefore has to outlive this object. The
    // pane's destructor sees to that by deleting the list, this model's parent, early.
    explicit CacheListModel(CachingSettingsModel& model, QObject* parent) : QAbstractListModel(parent), model(model) {}

    int rowCount(const QModelIndex& parent) const override
    {
        // The list is flat: only the invisible root has rows, and a row has no children.
        return parent.isValid() ? 0 : int(shown.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The bound is what the view was last told, while the cache below is read live from the
        // model. The two agree only when `follow` runs after each change to the caches, which
        // `modelChanged` does first.
        if (!index.isValid() || index.row() >= int(shown.size()))
            return {};
        const auto& cache = model.caches()[std::size_t(index.row())];
        if (role == Qt::DisplayRole)
            return qs(cache->displayName);
        // Only rows with a stop button have a tooltip; the rest fall through to the empty answer.
        if (role == Qt::ToolTipRole && presentations[std::size_t(index.row())]->trailing ==
                                           CacheRowPresentation::Trailing::cancelButton)
            return QString(CacheRowPresentation::cancelToolTip);
        if (role == presentationRole)
            return QVariant::fromValue(presentations[std::size_t(index.row())]);
        // A height of 0 is not handed out, since the delegate would take any valid value as the
        // real height.
        if (role == Qt::SizeHintRole && heights[std::size_t(index.row())] > 0)
            return heights[std::size_t(index.row())];
        return {};
    }
    // A row whose progress view is taller than the second line grows to hold it; 0 for the usual height.
    void setHeight(int row, int height)
    {
        // Setting the height a row already has does nothing, so `followActivities` can call this
        // for all rows at each model change without a new layout each time.
        if (row < 0 || row >= int(heights.size()) || heights[std::size_t(row)] == height)
            return;
        heights[std::size_t(row)] = height;
        // Besides telling the view, this signal makes the pane queue a new placing of the progress
        // views and stop buttons.
        emit dataChanged(index(row), index(row), {Qt::SizeHintRole});
    }
    // The model's list as it is now: rows replaced when the caches changed, repainted otherwise.
    void follow()
    {
        std::vector<Uuid> ids;
        for (const auto& cache : model.caches())
            ids.push_back(cache->id);
        // Presentations are rebuilt at each call, even when the caches are the same, because
        // activity, progress and the age of the last update change without the list changing.
        presentations.clear();
        // Read once, so that all rows measure their age against the same moment.
        const double now = CacheRowPresentation::secondsSince2001(Clock::shared()->now());
        for (const auto& cache : model.caches())
            presentations.push_back(
                std::make_shared<CacheRowPresentation>(CacheRowPresentation::of(*cache, model.activity(*cache), now)));
        // The comparison includes order, so a mere reordering also resets the rows. A reset makes
        // the view drop its current row, and `modelChanged` sets it again right after.
        if (ids != shown) {
            beginResetModel();
            shown = std::move(ids);
            // Old heights belonged to old row numbers. All start at the usual height, and
            // `followActivities` then grows the rows that need it.
            heights.assign(shown.size(), 0);
            endResetModel();
        } else if (!shown.empty()) {
            // Covers the rows from first to last. An empty list has no first row to name, hence
            // the check above.
            emit dataChanged(index(0), index(int(shown.size()) - 1));
        }
    }
    int rowOf(const std::optional<Uuid>& id) const
    {
        // An empty id matches no row, and neither does the id of a cache that is no longer listed;
        // both give -1, which callers treat as no selection.
        auto found = std::ranges::find(shown, id);
        return id && found != shown.end() ? int(found - shown.begin()) : -1;
    }
    std::shared_ptr<CacheRowPresentation> presentation(int row) const
    {
        // Returns null for a row outside the list, so callers test the pointer instead of the row
        // number.
        return row >= 0 && row < int(presentations.size()) ? presentations[std::size_t(row)] : nullptr;
    }

  private:
    CachingSettingsModel& model;
    // The ids in the order the view knows them. `presentations` and `heights` use the same row
    // numbers, so all three must be kept at the same length.
    std::vector<Uuid> shown;
    std::vector<std::shared_ptr<CacheRowPresentation>> presentations;
    // In pixels, with 0 standing for the usual height.
    std::vector<int> heights;
};

// Fills in the missing hooks, creates the model, then builds the widgets and loads them. The order
// matters: the environment is moved into the model, so defaults must be in place before, and
// `makeCacheList` dereferences the model.
CachingSettingsPane::CachingSettingsPane(CachingSettingsModel::Environment environment, DefaultsStore& defaults,
                                         QWidget* parent)
    : QWidget(parent), defaults(defaults)
{
    // Each hook is set only when the caller left it empty, so a caller can supply its own chooser,
    // beep or error display and no dialog of this pane appears.
    if (!environment.chooseItemsToAdd)
        environment.chooseItemsToAdd = [this]() -> std::optional<std::vector<std::filesystem::path>> {
            // Folders and disks, or cache files: our own dialog lets both be chosen.
            QFileDialog panel(this);
            // The loop below widens the selection mode of the dialog's item views, and only Qt's
            // own dialog has such child widgets to find.
            panel.setOption(QFileDialog::DontUseNativeDialog);
            panel.setFileMode(QFileDialog::Directory);
            panel.setNameFilter("Folders and Tarnivo caches (*.tncache *.tncachedb)");
            panel.setLabelText(QFileDialog::Accept, "Add");
            for (QAbstractItemView* view : panel.findChildren<QAbstractItemView*>())
                view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            // Cancelling gives an empty optional, which the model can tell apart from a list of
            // chosen paths.
            if (panel.exec() != QDialog::Accepted)
                return std::nullopt;
            std::vector<std::filesystem::path> chosen;
            for (const QString& path : panel.selectedFiles())
                chosen.emplace_back(path.toStdString());
            return chosen;
        };
    if (!environment.beep)
        environment.beep = [] { QApplication::beep(); };
    if (!environment.showError)
        environment.showError = [](const Error& error) { GuruMeditation::showErrorAlert(error); };
    model_ = CachingSettingsModel::create(std::move(environment), true);

    setMinimumWidth(570);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makeGeneralSettings());
    auto* caches = new QGroupBox("Caches", this);
    auto* cachesLayout = new QVBoxLayout(caches);
    cachesLayout->addWidget(makeCacheList());
    cachesLayout->addWidget(makeButtonBar());
    // The list takes the pane's spare height.
    layout->addWidget(caches, 1);
    details = new QGroupBox(this);
    detailsLayout = new QVBoxLayout(details);
    layout->addWidget(details);
    auto* helpRow = new QHBoxLayout;
    helpRow->addStretch(1);
    auto* help = new QToolButton(this);
    help->setObjectName("help");
    help->setIcon(QIcon::fromTheme("help-contents"));
    help->setText("?");
    help->setToolTip("Help");
    helpRow->addWidget(help);
    layout->addLayout(helpRow);
    connect(help, &QToolButton::clicked, this, [this] { model_->showHelp(); });

    // Added after all widgets exist, because `modelChanged` touches the list, the buttons and the
    // details. The two calls below then do the first fill, which no notification would trigger.
    modelObserver = model_->changeObservers.add([this] { modelChanged(); });
    refresh();
    modelChanged();
}

CachingSettingsPane::~CachingSettingsPane()
{
    // The views read the models this object owns: they go first, without this object hearing their end.
    list->viewport()->removeEventFilter(this);
    list->removeEventFilter(this);
    // Deleting the children here means they go while `model_` is still alive. Left to the QWidget
    // destructor, they would go after this class's members, and the row model would hold a
    // dangling reference.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // The observer captures this pane, so it must not stay registered with a model that may live
    // longer.
    model_->changeObservers.remove(modelObserver);
}

// The controls are connected to signals that user action sends, such as `clicked` and `activated`.
// `refresh` can therefore set their values from the defaults without writing them back.
QWidget* CachingSettingsPane::makeGeneralSettings()
{
    auto* box = new QWidget(this);
    auto* form = new QFormLayout(box);
    diskCaching = new QCheckBox("Disk Caching", box);
    diskCaching->setObjectName(CachingPane::diskCatalogCachingKey);
    description = new QLabel(box);
    description->setWordWrap(true);
    description->setForegroundRole(QPalette::PlaceholderText);
    defaultFrequency = new QComboBox(box);
    defaultFrequency->setObjectName(CachingPane::updateCachesEveryKey);
    // The title is for show; the number kept as item data is what is stored and what `refresh`
    // looks up. Both sides use `qlonglong` so that the lookup compares like with like.
    for (auto value : CachingPane::generalFrequencies())
        defaultFrequency->addItem(qs(CachingPane::frequencyTitle(value)), QVariant::fromValue<qlonglong>(value));
    timeUpdates = new QCheckBox("Update caches at a set time", box);
    timeUpdates->setObjectName(CachingPane::timeUpdatesEnabledKey);
    updateTime = new QTimeEdit(box);
    updateTime->setObjectName(CachingPane::updateTimeKey);
    updateTime->setDisplayFormat("HH:mm");
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(timeUpdates);
    timeRow->addStretch(1);
    timeRow->addWidget(updateTime);
    form->addRow(diskCaching);
    form->addRow(description);
    form->addRow("Default update frequency", defaultFrequency);
    form->addRow(timeRow);

    connect(diskCaching, &QCheckBox::clicked, this, [this](bool on) {
        defaults.set(CachingPane::diskCatalogCachingKey, on);
        // Runs after the new value is stored, as it is given only the defaults to read from.
        // `refresh` comes last and enables or greys the buttons and changes the hint to match.
        CachingPane::diskCachingChanged(defaults);
        refresh();
    });
    connect(defaultFrequency, &QComboBox::activated, this, [this](int index) {
        defaults.set(CachingPane::updateCachesEveryKey, defaultFrequency->itemData(index).toLongLong());
        Preferences::PostDidChangeNotification();
    });
    connect(timeUpdates, &QCheckBox::clicked, this, [this](bool on) {
        defaults.set(CachingPane::timeUpdatesEnabledKey, on);
        CachingPane::timeUpdatesChanged(defaults, on, Clock::shared()->now());
        refresh();
    });
    connect(updateTime, &QTimeEdit::editingFinished, this, [this] {
        // The day it was picked on, at the chosen hour and minute; readers use only those.
        const QDateTime chosen(QDate::currentDate(), updateTime->time());
        CachingPane::setUpdateTime(defaults, std::chrono::system_clock::from_time_t(chosen.toSecsSinceEpoch()));
    });
    return box;
}

QWidget* CachingSettingsPane::makeCacheList()
{
    list = new QListView(this);
    list->setObjectName("cacheList");
    // Owned by the list, so deleting the list in the destructor takes the row model along.
    rows = new CacheListModel(*model_, list);
    list->setModel(rows);
    list->setItemDelegate(new CacheRowsDelegate(list));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setMinimumHeight(CachingPane::listMinimumHeight);
    // A scroll area gets mouse, drag and drop events on its viewport but keys on itself, so
    // `eventFilter` is installed on both and tells them apart by the watched object.
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    emptyHint = new QLabel(list->viewport());
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setWordWrap(true);
    emptyHint->setForegroundRole(QPalette::PlaceholderText);
    // Presses and drags over the hint must reach the viewport, since the hint itself invites the
    // user to drop something there.
    emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child of the list, not of the viewport, so it frames the scroll bar as well and does not
    // move with the rows.
    dropBorder = new DropTargetBorder(list);
    dropBorder->setObjectName("dropTargetBorder");
    dropBorder->hide();

    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // `modelChanged` sets the current row itself. Without this check that would come back here
        // as if the user had chosen it and set the model's selection again in the middle of an
        // update.
        if (updating)
            return;
        const auto& caches = model_->caches();
        model_->setSelectedID(current.isValid() && current.row() < int(caches.size())
                                  ? std::optional(caches[std::size_t(current.row())]->id)
                                  : std::nullopt);
    });
    // The progress views and stop buttons stand over their rows wherever the rows are laid out.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeActivityControls(); });
    connect(rows, &QAbstractItemModel::dataChanged, this, [this] {
        // Queued so that the view can take in the changed heights first; placing at once could use
        // the old row positions. With this pane as context, the call is dropped if the pane is
        // gone by then.
        QMetaObject::invokeMethod(this, [this] { placeActivityControls(); }, Qt::QueuedConnection);
    });
    connect(list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) { showContextMenu(at); });
    return list;
}

QWidget* CachingSettingsPane::makeButtonBar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto button = [bar](const char* name, const char* symbol, const char* text, const char* tip) {
        auto* made = new QToolButton(bar);
        made->setObjectName(name);
        made->setIcon(Images::loadSymbol(symbol));
        made->setText(text);
        made->setToolTip(tip);
        // The add and remove buttons have no text, so their tooltip serves as the name that screen
        // readers announce.
        made->setAccessibleName(text[0] ? text : tip);
        return made;
    };
    addButton = button("add", "plus", "", "Add a disk, folder or cache file");
    removeButton = button("remove", "minus", "", "Remove the selected cache");
    refreshButton = button("refresh", "arrow.clockwise", "Refresh", "Update or rebuild the selected cache");
    refreshButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(addButton);
    layout->addWidget(removeButton);
    layout->addStretch(1);
    layout->addSpacing(8);
    layout->addWidget(refreshButton);
    connect(addButton, &QToolButton::clicked, this, [this] { model_->add(); });
    connect(removeButton, &QToolButton::clicked, this, [this] { model_->removeSelected(); });
    connect(refreshButton, &QToolButton::clicked, this, [this] { model_->refreshSelected(); });
    return bar;
}

// Starts from a clean state each time it is called: nothing selected, so the details are hidden,
// and the caches loaded again.
void CachingSettingsPane::appeared()
{
    model_->setSelectedID(std::nullopt);
    model_->reload();
}

// Copies the stored settings into the controls. It leaves the rows and details alone; those follow
// the model through `modelChanged`.
void CachingSettingsPane::refresh()
{
    updating = true;
    const bool caching = defaults.boolValue(CachingPane::diskCatalogCachingKey);
    const bool timed = defaults.boolValue(CachingPane::timeUpdatesEnabledKey);
    diskCaching->setChecked(caching);
    description->setText(qs(CachingPane::descriptionText(timed)));
    // A stored value that the menu does not offer gives index -1, which leaves the menu blank
    // rather than showing a wrong frequency.
    defaultFrequency->setCurrentIndex(
        defaultFrequency->findData(QVariant::fromValue<qlonglong>(defaults.integer(CachingPane::updateCachesEveryKey))));
    defaultFrequency->setEnabled(defaults.boolValue(CachingPane::enableCachingOptionsKey));
    timeUpdates->setChecked(timed);
    const auto time = std::chrono::system_clock::to_time_t(CachingPane::updateTime(defaults, Clock::shared()->now()));
    updateTime->setTime(QDateTime::fromSecsSinceEpoch(time).time());
    updateTime->setEnabled(timed);
    addButton->setEnabled(caching);
    // Depends on a setting and on the selection, which change separately, so `modelChanged` works
    // it out again with the same condition.
    removeButton->setEnabled(caching && model_->selectedID());
    // "+" is greyed while caching is off, so the hint names the switch instead.
    emptyHint->setText(caching ? "No caches yet. Drag a disk or folder here, or click +."
                               : "No caches yet. Turn on Disk Caching to add disks and folders.");
    updating = false;
}

// The order matters. `follow` comes first because rows are looked up in what it stores, the
// activity controls need its new presentations, and the details are rebuilt last from the settled
// selection.
void CachingSettingsPane::modelChanged()
{
    updating = true;
    rows->follow();
    const int selected = rows->rowOf(model_->selectedID());
    if (selected >= 0) {
        list->setCurrentIndex(rows->index(selected));
        list->scrollTo(rows->index(selected));
    } else {
        // Clearing the selection alone would leave a current row, from which the view could still
        // draw a focus mark, so both are cleared.
        list->clearSelection();
        list->setCurrentIndex({});
    }
    emptyHint->setVisible(model_->caches().empty());
    emptyHint->setGeometry(list->viewport()->rect());
    followActivities();
    updating = false;
    const bool caching = defaults.boolValue(CachingPane::diskCatalogCachingKey);
    removeButton->setEnabled(caching && model_->selectedID());
    refreshButton->setEnabled(model_->canRefresh());
    rebuildDetails();
}

// Gives each row with a running activity a progress view and a stop button, keeps those that still
// fit, and discards the rest. Controls that carry over move from `activityControls` to `kept`, so
// whatever is left in the old map at the end has no use any more.
void CachingSettingsPane::followActivities()
{
    std::map<Uuid, ActivityControls> kept;
    const auto& caches = model_->caches();
    for (std::size_t row = 0; row < caches.size(); ++row) {
        const auto presentation = rows->presentation(int(row));
        auto item = presentation && presentation->showsProgress ? model_->activity(*caches[row]) : nullptr;
        if (!item) {
            // Brings a row back to its usual height once its activity has ended.
            rows->setHeight(int(row), 0);
            continue;
        }
        auto found = activityControls.find(caches[row]->id);
        ActivityControls controls;
        // The cache's id is not enough: a new activity on the same cache needs new controls,
        // because the old ones are bound to the old item.
        if (found != activityControls.end() && found->second.item == item) {
            controls = found->second;
            activityControls.erase(found);
        } else {
            controls.item = item;
            // Parented to the viewport so that row rectangles, which are in viewport coordinates,
            // can be used as they are.
            controls.progress = new ActivityProgressDetails(item, presentation->reservesItemSpace, list->viewport());
            controls.stop = new QToolButton(list->viewport());
            controls.stop->setObjectName(qs("cacheCancelButton-" + caches[row]->displayName));
            controls.stop->setIcon(Images::loadSymbol("xmark.circle.fill"));
            controls.stop->setAutoRaise(true);
            controls.stop->setToolTip(CacheRowPresentation::cancelToolTip);
            controls.stop->setAccessibleName(CacheRowPresentation::cancelToolTip);
            // The button holds the activity weakly, so it does not keep a finished one alive; a
            // press that comes too late finds nothing and does nothing.
            connect(controls.stop, &QToolButton::clicked, this, [this, weak = std::weak_ptr(item)] {
                if (auto pressed = weak.lock()) {
                    model_->cancel(*pressed);
                    modelChanged(); // the button gives way to the "Cancelling…" badge at once
                }
            });
        }
        const int progressHeight = std::max(controls.progress->sizeHint().height(), secondLineRect({}).height());
        // Swaps the second line's height for that of the progress view. A view 30 high gives 46 -
        // 16 + 30 = 60, and one of 16 or less gives the usual 46.
        rows->setHeight(int(row), rowHeight - secondLineRect({}).height() + progressHeight);
        // The progress can go on showing after the stop button has given way to a badge, so the
        // button's visibility is set apart from it at each pass.
        controls.stop->setVisible(presentation->trailing == CacheRowPresentation::Trailing::cancelButton);
        controls.progress->show();
        kept.emplace(caches[row]->id, controls);
    }
    for (auto& [id, gone] : activityControls) {
        // Deferred because a press on a stop button can lead here through `modelChanged`, and the
        // button must survive until its own signal has returned.
        gone.progress->deleteLater();
        gone.stop->deleteLater();
    }
    activityControls = std::move(kept);
    // Places new controls at once. Rows whose height changed have also queued a second placing,
    // which runs after the view has had its chance to lay them out.
    placeActivityControls();
}

// Runs after scrolling, resizing and row changes. The controls are plain widgets that the view
// knows nothing about, so they stay over their rows only because this moves them.
void CachingSettingsPane::placeActivityControls()
{
    for (auto& [id, controls] : activityControls) {
        const int row = rows->rowOf(id);
        const QRect rect = list->visualRect(rows->index(row));
        QRect progress = secondLineRect(rect);
        // Uses the same larger-of-two rule as `followActivities`, so the progress view fits
        // exactly in the row that was grown for it.
        progress.setHeight(std::max(controls.progress->sizeHint().height(), progress.height()));
        controls.progress->setGeometry(progress);
        controls.stop->setGeometry(cancelRect(rect));
    }
}

void CachingSettingsPane::rebuildDetails()
{
    // The section is made anew for the selected cache: its controls hold that cache. A control may be
    // the one whose signal got here, so the old section goes once that signal has returned.
    if (detailsContent) {
        // Deletion waits for the event loop, so the old section is hidden now to keep it from
        // showing together with the new one.
        detailsContent->hide();
        detailsContent->deleteLater();
        detailsContent = nullptr;
    }
    auto cache = model_->selectedCache();
    details->setVisible(bool(cache));
    if (!cache)
        return;
    detailsContent = new QWidget(details);
    detailsLayout->addWidget(detailsContent);
    auto* content = new QVBoxLayout(detailsContent);
    content->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(qs(cache->displayName), detailsContent);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    content->addWidget(header);
    // Taken once for the whole section. Controls that would change the cache are disabled while it
    // is busy, and are enabled again when a later model change rebuilds the section.
    const bool busy = cache->isBusy();
    auto* form = new QFormLayout;
    auto* frequency = new QComboBox(detailsContent);
    frequency->setObjectName("updatesEvery");
    for (auto value : CachingPane::cacheFrequencies())
        frequency->addItem(qs(CachingPane::frequencyTitle(value)), QVariant::fromValue<qlonglong>(value));
    frequency->setCurrentIndex(frequency->findData(QVariant::fromValue<qlonglong>(std::int64_t(cache->updatesEvery))));
    frequency->setEnabled(!busy);
    // Captures the cache the section was built for, so the choice goes to that cache even if the
    // selection has moved on by then.
    connect(frequency, &QComboBox::activated, this, [this, cache, frequency](int index) {
        const auto tag = Preferences::cachingUpdatesTag(frequency->itemData(index).toLongLong());
        // A number that matches no known tag falls back to the default timing.
        model_->setUpdatesEvery(tag.value_or(Preferences::CachingUpdatesTag::defaultTiming), *cache);
    });
    form->addRow("Update frequency", frequency);
    auto* mode = new QComboBox(detailsContent);
    mode->setObjectName("indexMode");
    for (std::int64_t value : {0, 1, 2})
        mode->addItem(qs(CachingPane::indexModeTitle(value)), QVariant::fromValue<qlonglong>(value));
    mode->setCurrentIndex(mode->findData(QVariant::fromValue<qlonglong>(std::int64_t(cache->documentInfo.lastIndexMode))));
    mode->setEnabled(!busy);
    connect(mode, &QComboBox::activated, this, [this, cache, mode](int index) {
        const auto value = mode->itemData(index).toLongLong();
        // Checks the range before the cast, so that a number outside the three modes, such as 3,
        // turns indexing off instead of becoming an undefined mode.
        model_->setIndexMode(value >= 0 && value <= 2 ? ContentIndex::ContentIndexMode(value)
                                                      : ContentIndex::ContentIndexMode::off,
                             *cache);
    });
    form->addRow("Index document contents", mode);

    auto* location = new QHBoxLayout;
    auto* path = new QLabel(qs(cache->displayTargetLocationDescription()), detailsContent);
    path->setForegroundRole(QPalette::PlaceholderText);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* changeTarget = new QPushButton("Change Target\u2026", detailsContent);
    changeTarget->setEnabled(!busy);
    connect(changeTarget, &QPushButton::clicked, this, [this, cache] { model_->changeTarget(cache); });
    location->addWidget(path, 1);
    location->addWidget(changeTarget);
    form->addRow("Location", location);

    // The upgrade row appears only when both hold: the cache is shared and still in the older
    // format. Other caches get no such row.
    if (cache->isShared() && cache->isOnLegacyLMDBFormat()) {
        auto* shared = new QHBoxLayout;
        auto* notice = new QLabel("Older format, readable by every Tarnivo version", detailsContent);
        notice->setForegroundRole(QPalette::PlaceholderText);
        auto* upgrade = new QPushButton("Upgrade\u2026", detailsContent);
        upgrade->setToolTip("Move this shared cache to the faster format used by Tarnivo 1.42 and later");
        upgrade->setEnabled(!busy);
        connect(upgrade, &QPushButton::clicked, this, [this, cache] { model_->upgradeShared(cache); });
        shared->addWidget(notice, 1);
        shared->addWidget(upgrade);
        form->addRow("Shared cache", shared);
    }
    content->addLayout(form);
    auto* revealRow = new QHBoxLayout;
    revealRow->addStretch(1);
    auto* reveal = new QPushButton("Show in File Manager", detailsContent);
    reveal->setToolTip("Show this cache's database file in the file manager");
    connect(reveal, &QPushButton::clicked, this, [this, cache] { model_->showInFinder(*cache); });
    revealRow->addWidget(reveal);
    content->addLayout(revealRow);
}

// Offers the commands for the row under the pointer; a click beside the rows opens no menu.
void CachingSettingsPane::showContextMenu(const QPoint& position)
{
    const QModelIndex index = list->indexAt(position);
    if (!index.isValid() || index.row() >= int(model_->caches().size()))
        return;
    // A copy, not a reference into the list: `exec` runs its own event loop, during which the
    // caches can change and row numbers can shift.
    const auto cache = model_->caches()[std::size_t(index.row())];
    QMenu menu(this);
    QAction* refresh = menu.addAction("Update or Rebuild\u2026");
    refresh->setEnabled(CachingSettingsModel::canRefresh({cache}, false));
    QAction* remove = menu.addAction("Remove\u2026");
    QAction* chosen = menu.exec(list->viewport()->mapToGlobal(position));
    if (!chosen)
        return;
    // The two commands below work on the selected cache, so the clicked one is selected first, by
    // id rather than by row.
    model_->setSelectedID(cache->id);
    if (chosen == refresh)
        model_->refreshSelected();
    else if (chosen == remove)
        model_->removeSelected();
}

// Handles left-button presses, drags and releases in place of the list's own mouse selection,
// which `eventFilter` keeps from seeing them. It changes only the model's selection; the view
// follows through `modelChanged`.
void CachingSettingsPane::trackSelection(const QMouseEvent& mouse)
{
    const QPoint at = mouse.position().toPoint();
    const QModelIndex index = list->indexAt(at);
    const auto& caches = model_->caches();
    const auto hit = index.isValid() && index.row() < int(caches.size())
                         ? std::optional(caches[std::size_t(index.row())]->id)
                         : std::nullopt;
    switch (mouse.type()) {
    case QEvent::MouseButtonRelease: dragBeganOnRow.reset(); return;
    case QEvent::MouseMove:
        // A drag moves the selection only when it began on a row.
        if (dragBeganOnRow.value_or(false) && hit)
            model_->setSelectedID(hit);
        return;
    default: break;
    }
    // `eventFilter` handles the arrow and delete keys only when they arrive at the list, which
    // requires it to have focus.
    list->setFocus(Qt::MouseFocusReason);
    dragBeganOnRow = bool(hit);
    if (!hit) {
        model_->setSelectedID(std::nullopt); // a press between or below the rows
        return;
    }
    // Ctrl-press on the selected row deselects it.
    const bool toggles = (mouse.modifiers() & Qt::ControlModifier) && model_->selectedID() == hit;
    model_->setSelectedID(toggles ? std::nullopt : hit);
}

// Returning true stops an event here; false lets the watched widget handle it as usual.
bool CachingSettingsPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        // The model moves the selection and the view follows, so the list must not act on the same
        // key and move its current row a second time.
        case Qt::Key_Up: model_->moveSelection(-1); return true;
        case Qt::Key_Down: model_->moveSelection(1); return true;
        // Swallowed so that the view does not react to sideways movement in a list with one
        // column.
        case Qt::Key_Left:
        case Qt::Key_Right: return true;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: model_->removeSelected(); return true;
        case Qt::Key_Escape: model_->setSelectedID(std::nullopt); return true;
        default: return false;
        }
    }
    if (watched != list->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A move event reports no single button, so the held buttons are tested instead; press,
        // release and double click each name the button that caused them. Other buttons go on to
        // the list, which keeps the context menu working.
        if (event->type() == QEvent::MouseMove ? !(mouse->buttons() & Qt::LeftButton)
                                               : mouse->button() != Qt::LeftButton)
            return QWidget::eventFilter(watched, event);
        trackSelection(*mouse);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The cast serves both cases, because Qt derives the drag-enter event from the drag-move
        // event.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const auto urls = drag->mimeData()->urls();
        // One local file among the dragged items is enough to accept; the drop then leaves out the
        // others.
        const bool files = std::ranges::any_of(urls, [](const QUrl& url) { return url.isLocalFile(); });
        dropBorder->setVisible(files);
        if (files)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragLeave:
        dropBorder->hide();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::filesystem::path> dropped;
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                dropped.emplace_back(url.toLocalFile().toStdString());
        // A drop ends the drag without a leave event, so the border has to be hidden here too.
        dropBorder->hide();
        model_->drop(dropped);
        drop->acceptProposedAction();
        return true;
    }
    case QEvent::Resize:
        // The hint fills the viewport while the border fills the whole list, so each takes its own
        // rectangle.
        emptyHint->setGeometry(list->viewport()->rect());
        dropBorder->setGeometry(list->rect());
        placeActivityControls();
        // The viewport still needs its resize event to lay out the rows, so it is passed on.
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace tarnivo

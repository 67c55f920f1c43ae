/*
 * Connects a UINodeModel to a tree view: it builds the view, header, item model, selection and
 * cell delegate, then passes model changes into the rows and user actions back to the model or the
 * delegate. Changes arrive through ModelBridge, are applied to the item model, update the rank and
 * size scales, and schedule a check that reports visible and upcoming rows. Sort column, direction
 * and column visibility live in the defaults store, which setupColumns reads back. The model is
 * held weakly, so it is locked for each use and may be absent.
 */
#include "results/ui/ResultsOutlineViewVC.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "protocol/ContainerBrowser.h"
#include "results/ColumnKeys.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "results/ui/TableHeaderCellWithDot.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>


namespace tarnivo {

namespace {

// Sections are numbered 0 to lastColumn, and the loops, the width table and the row selections run
// up to it, so rank has to stay the last Column value.
constexpr int lastColumn = int(Column::rank);

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

// What a pass over some of the list's rows finds for the scales.
struct ResultsOutlineViewVC::RowScan {
    bool rankPending = false;
    std::int64_t highestRank = 0;
    std::uint64_t highestSize = 0;

    void add(const UINode& node)
    {
        // A row that is to collect summary lines and still has rank 0 counts as pending. Sizes are
        // gathered from each row, but after the first pending one ranks are skipped, since callers
        // ignore highestRank then: ranks 5, pending, 9 end with rankPending set and highestRank 5.
        const bool pending = node.readState([&](const UINode::Changable& state) {
            highestSize = std::max(highestSize, state.totalSize);
            return state.tryCollectSummaryLines && state.contentSearchResultsRank == 0;
        });
        if (rankPending)
            return;
        if (pending) {
            rankPending = true;
            return;
        }
        node.suppliedSearchResult.read([&](const std::optional<SearchResult>& result) {
            if (result)
                highestRank = std::max(highestRank, result->contentSearchResultsRank);
        });
    }
};

// The model holds its views weakly; this is what it holds, so the controller stays a plain QObject.
struct ResultsOutlineViewVC::ModelBridge final : UINodeModelDelegate {
    explicit ModelBridge(ResultsOutlineViewVC& owner) : owner(&owner) {}
    void displayChanged(const DisplayChange& change) override
    {
        if (owner)
            owner->displayChanged(change);
    }
    void reloadNode(const UINode::Ptr& node) override
    {
        if (owner)
            owner->reloadNode(node);
    }
    // Set to null by the controller's destructor; a model that still reaches the bridge after that
    // gets no reaction.
    ResultsOutlineViewVC* owner;
};

ResultsOutlineViewVC::ResultsOutlineViewVC(QWidget* parent, DefaultsStore& defaults)
    : QObject(parent), defaults(defaults), bridge(std::make_shared<ModelBridge>(*this))
{
    view = new ResultsOutlineView(*this, parent);
    items = new ResultsItemModel(defaults, this);
    headerView = new TableHeaderCellWithDot(view);
    view->setHeader(headerView);
    view->setModel(items);
    // One selection over the rows, for the list and the window's icon grid alike.
    rowSelection = new QItemSelectionModel(items, this);
    // setSelectionModel does not delete the selection model that setModel created, so that one is
    // deleted here once it is replaced.
    QItemSelectionModel* own = view->selectionModel();
    view->setSelectionModel(rowSelection);
    delete own;
    cellDelegate = new ResultsCellDelegate(scales_, defaults, this);
    view->setItemDelegate(cellDelegate);
    view->setUniformRowHeights(true);
    view->setTreePosition(int(Column::name));
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With scrolling per item the scroll bar's value counts rows, which informNodesBecameVisible
    // relies on.
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setAllColumnsShowFocus(true);
    view->setExpandsOnDoubleClick(false);
    headerView->setSortIndicatorShown(false);
    // The tree view makes its header's sections clickable only with its own sorting, which the model does.
    headerView->setSectionsClickable(true);
    headerView->setStretchLastSection(false);
    // Indexed by section number. An entry left out would become a width of 0 without a compile
    // error.
    const int widths[lastColumn + 1] = {20, 280, 90, 160, 160, 160, 120, 120, 120, 240, 90};
    for (int c = 0; c <= lastColumn; ++c)
        view->setColumnWidth(c, widths[c]);

    items->dragData = [this](const std::vector<const UINode*>& nodes) -> QMimeData* {
        std::vector<DraggedRow> rows;
        for (const UINode* node : nodes)
            if (auto row = pasteboardWriter(*node))
                rows.push_back(std::move(*row));
        return rows.empty() ? nullptr : new DraggedRowsMimeData(std::move(rows), view->window());
    };
    connect(view, &QTreeView::expanded, this, &ResultsOutlineViewVC::expanded);
    connect(view, &QTreeView::collapsed, this, &ResultsOutlineViewVC::collapsed);
    connect(rowSelection, &QItemSelectionModel::selectionChanged, this,
            &ResultsOutlineViewVC::selectionChanged);
    // A reset drops the selection without a selection signal; those who follow it hear of it here.
    connect(items, &QAbstractItemModel::modelReset, this, [this] {
        // selectionChanged then finds nothing selected, clears the flags of the old nodes and
        // tells the delegate. With nothing selected before, there is nothing to report.
        if (!lastSelectedNodes.empty())
            selectionChanged();
    });
    connect(headerView, &QHeaderView::sectionClicked, this, &ResultsOutlineViewVC::headerClicked);

    setupColumns();
    migrateSizeColumnDefaultWidthIfNeeded();
    setupVisibleItemsCheck();
    // The guarded pointer turns a notification that comes after this controller's destruction into
    // a no-op.
    QPointer<ResultsOutlineViewVC> weak(this);
    Preferences::PreferencesDidChangeNotification([weak] {
        if (weak)
            weak->preferencesChanged();
    });
}

ResultsOutlineViewVC::~ResultsOutlineViewVC()
{
    // The bridge and the windowGone flag can still be in use elsewhere after this object is gone,
    // so both are settled before the view goes. The view pointer is null if the parent has already
    // deleted the view, and deleting null does nothing.
    bridge->owner = nullptr;
    windowGone->store(true);
    delete view.data();
    if (Logger::shouldLog.load(std::memory_order_relaxed))
        logFunc(__FILE__, __LINE__, "deinit", "");
}

ResultsOutlineView* ResultsOutlineViewVC::resultsOutlineView() const
{
    return view;
}

void ResultsOutlineViewVC::setModel(const std::shared_ptr<UINodeModel>& newModel)
{
    const bool alreadyShown = newModel && model.lock() == newModel;
    model = newModel;
    // Drawing held for the rest of another model's insertion is not held for this one.
    holdDrawing(false);
    if (!newModel)
        return;
    // The model tells each delegate it holds, so a second bridge would apply every change twice.
    if (!alreadyShown)
        newModel->addDelegate(bridge);
    // The model sorts by the stored column, and its header shows it.
    setupColumns();
}

// MARK: Reloads

void ResultsOutlineViewVC::holdDrawing(bool held)
{
    // updatesEnabled equals held exactly when the state has to change: enabled while drawing is to
    // be held, or disabled while it is to resume.
    if (view && view->updatesEnabled() == held)
        view->setUpdatesEnabled(!held);
}

void ResultsOutlineViewVC::displayChanged(const DisplayChange& change)
{
    // The parts of a long insertion are drawn once, after the last: drawing the visible rows takes
    // longer than letting a part in.
    holdDrawing(change.morePartsFollow);
    items->apply(change);
    if (change.reset) {
        calculateRankScale(true);
    } else {
        // Rows that came in can only raise the scales.
        RowScan scan;
        // The numbers in inserted are positions in change.rows. With a highest size of 500, new
        // rows of 300 and 900 raise it to 900. The highest rank is raised only while all ranks are
        // known; one pending row marks them unknown until a full pass finds none.
        for (const std::uint32_t row : change.inserted)
            scan.add(*(*change.rows)[row]);
        scales_.highestSize = std::max(scales_.highestSize, scan.highestSize);
        if (scan.rankPending)
            scales_.allRanksKnown = false;
        else if (scales_.allRanksKnown)
            scales_.highestRank = std::max(scales_.highestRank, scan.highestRank);
    }
    // Moved out and cleared before use, so an anchor serves one change only. This comes after
    // items->apply because the anchor's URLs are looked up among the new rows.
    if (pendingRestoreAnchor) {
        const RestoreAnchor anchor = std::move(*pendingRestoreAnchor);
        pendingRestoreAnchor.reset();
        applyAnchor(anchor);
    }
    if (const auto m = model.lock())
        m->lastVisibleNodes.clear();
    scheduleVisibleItemsCheck();
}

void ResultsOutlineViewVC::reloadNode(const UINode::Ptr& node)
{
    if (!node)
        return;
    items->rowChanged(*node);
    // While some rank is unknown, a node that is itself still pending cannot complete the scale,
    // so the full pass is spared. Otherwise the rows are scanned again, and the rank cells are
    // repainted only when no pending row is left.
    if (!scales_.allRanksKnown) {
        if (node->isContentRankPending())
            return;
        calculateRankScale();
        if (scales_.allRanksKnown)
            reloadVisibleRankCells();
        return;
    }
    std::int64_t rank = 0;
    node->suppliedSearchResult.read([&](const std::optional<SearchResult>& result) {
        if (result)
            rank = result->contentSearchResultsRank;
    });
    // The scale only grows here: with a highest rank of 40, a node at 55 raises it and repaints
    // the column, while one at 30 changes nothing. A rank that falls leaves the scale alone until
    // the next full pass.
    if (rank > scales_.highestRank) {
        scales_.highestRank = rank;
        reloadVisibleRankCells();
    }
}

void ResultsOutlineViewVC::reloadVisibleRankCells()
{
    const int section = int(Column::rank);
    if (view->isColumnHidden(section))
        return;
    view->viewport()->update(
        QRect(view->columnViewportPosition(section), 0, view->columnWidth(section), view->viewport()->height()));
}

// MARK: Anchors

QModelIndex ResultsOutlineViewVC::firstShownRow(const std::function<bool(const UINode&)>& matches) const
{
    // Top to bottom through the expanded rows, as the view shows them, stopping at the first match and
    // taking no share of the rows passed: a list of every row first took 17-40 ms of the main thread
    // for a listing of 100,000 entries after each change in its folder.
    const auto search = [&](const auto& self, const QModelIndex& parent) -> QModelIndex {
        // The lambda is handed itself as self, because it cannot name itself while being defined.
        // A parent is tested before its children: with A expanded over A1 and followed by B, the
        // order is A, A1, B. A hidden row is passed over along with its children.
        const int count = items->rowCount(parent);
        for (int row = 0; row < count; ++row) {
            if (view->isRowHidden(row, parent))
                continue;
            const QModelIndex index = items->index(row, 0, parent);
            if (const UINode* node = ResultsItemModel::nodeOf(index); node && matches(*node))
                return index;
            if (view->isExpanded(index))
                if (const QModelIndex below = self(self, index); below.isValid())
                    return below;
        }
        return {};
    };
    return search(search, QModelIndex());
}

void ResultsOutlineViewVC::scrollToTop(const QModelIndex& index)
{
    view->scrollTo(index, QAbstractItemView::PositionAtTop);
}

ResultsOutlineViewVC::RestoreAnchor ResultsOutlineViewVC::captureRestoreAnchor() const
{
    // URLs are kept rather than indexes, since a model reset invalidates indexes. The point (1, 1)
    // lies in the topmost visible row; with no row there, firstVisibleURL stays unset.
    RestoreAnchor anchor;
    if (const UINode* first = ResultsItemModel::nodeOf(view->indexAt(QPoint(1, 1))))
        anchor.firstVisibleURL = first->fileURL;
    for (const auto& node : allSelectedNodes())
        anchor.selectedURLs.push_back(node->fileURL);
    return anchor;
}

void ResultsOutlineViewVC::applyAnchor(const RestoreAnchor& anchor)
{
    const auto rowOf = [&](const std::string& url) {
        return firstShownRow([&](const UINode& node) { return node.fileURL == url; });
    };
    // URLs that no longer match a row are dropped, and if none matches, the present selection
    // stays. Each URL costs a pass over the shown rows up to its match. The range from column 0 to
    // lastColumn selects the whole row.
    QItemSelection selection;
    for (const auto& url : anchor.selectedURLs)
        if (const QModelIndex index = rowOf(url); index.isValid())
            selection.select(index, index.siblingAtColumn(lastColumn));
    if (!selection.isEmpty())
        rowSelection->select(selection, QItemSelectionModel::ClearAndSelect);
    if (anchor.firstVisibleURL)
        if (const QModelIndex index = rowOf(*anchor.firstVisibleURL); index.isValid())
            scrollToTop(index);
}

void ResultsOutlineViewVC::restore(const std::optional<std::string>& firstVisibleRow,
                                   const std::optional<std::string>& lastSelectedRow)
{
    const auto rowNamed = [&](const std::string& name) {
        // Only the last path component is compared, so among shown rows with the same name the
        // topmost wins. A name that is not found leaves the scroll position or selection as it is.
        return firstShownRow([&](const UINode& node) { return std::filesystem::path(node.fileURL).filename() == name; });
    };
    if (firstVisibleRow)
        if (const QModelIndex index = rowNamed(*firstVisibleRow); index.isValid())
            scrollToTop(index);
    if (lastSelectedRow)
        if (const QModelIndex index = rowNamed(*lastSelectedRow); index.isValid())
            rowSelection->select(QItemSelection(index, index.siblingAtColumn(lastColumn)),
                                 QItemSelectionModel::ClearAndSelect);
}

// MARK: Selection

UINode::Ptr ResultsOutlineViewVC::clickedItem() const
{
    return items->sharedNode(view->clickedIndex);
}

std::vector<UINode::Ptr> ResultsOutlineViewVC::allSelectedNodes() const
{
    // Row order: the rows' paths of row numbers from the top, whatever order they were selected in.
    std::vector<std::pair<std::vector<int>, UINode::Ptr>> found;
    for (const QModelIndex& index : ResultsItemModel::selectedRows(rowSelection->selection()))
        if (auto node = items->sharedNode(index)) {
            // Built while walking up, so each number goes in at the front. Vectors compare element
            // by element: {1} comes before {1, 0}, and that before {2}, so children follow their
            // parent as on screen.
            std::vector<int> path;
            for (QModelIndex i = index; i.isValid(); i = i.parent())
                path.insert(path.begin(), i.row());
            found.emplace_back(std::move(path), std::move(node));
        }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<UINode::Ptr> nodes;
    nodes.reserve(found.size());
    for (auto& [path, node] : found)
        nodes.push_back(std::move(node));
    return nodes;
}

std::vector<UINode::Ptr> ResultsOutlineViewVC::relevantItems() const
{
    auto selected = selectedFileSystemItemNodes();
    // A click inside the selection acts on the whole of it, a click outside on the clicked row
    // alone. With A and B selected, clicking A gives both and clicking C gives only C. Without a
    // clicked row the selection is returned, even when empty.
    const auto clicked = clickedItem();
    if (clicked && std::none_of(selected.begin(), selected.end(), [&](const auto& n) { return *n == *clicked; }))
        return {clicked};
    return selected;
}

std::size_t ResultsOutlineViewVC::numberOfItems() const
{
    const auto m = model.lock();
    return m ? m->displayItems().size() : 0;
}

void ResultsOutlineViewVC::selectionChanged()
{
    // Keyed by node address for lookup, while the shared pointer keeps alive nodes that have left
    // the list, so their isSelected can still be cleared on the next change.
    std::map<const UINode*, UINode::Ptr> now;
    for (const QModelIndex& index : ResultsItemModel::selectedRows(rowSelection->selection()))
        if (auto node = items->sharedNode(index))
            now.emplace(node.get(), std::move(node));
    for (const auto& [key, node] : lastSelectedNodes)
        if (!now.count(key))
            node->isSelected = false;
    for (const auto& [key, node] : now)
        node->isSelected = true;
    lastSelectedNodes = std::move(now);
    if (delegate_)
        delegate_->selectionDidChange();
}

// MARK: Drags

std::optional<DraggedRow> ResultsOutlineViewVC::pasteboardWriter(const UINode& node) const
{
    const auto& item = node.foundItem;
    if (item && item->type == FoundItem::Category::message)
        return std::nullopt;
    // Summary lines and table rows drag the file they were found in.
    if (!item || (item->type != FoundItem::Category::file && item->type != FoundItem::Category::link))
        return node.fileURL;
    // The archive: the row's own file, else the archive it was listed from, else the one the window browses.
    std::optional<std::string> archive;
    if (ContainerBrowsers::canBrowse(node.fileURL))
        archive = node.fileURL;
    else if (node.container)
        archive = node.container->containerURL;
    else if (delegate_)
        archive = delegate_->browseContainerURL();
    if (!archive || !ContainerBrowsers::canBrowse(*archive))
        return node.fileURL;
    // The owner is looked at only on the main thread; the pointer to it is shared with the extraction.
    auto owner = std::make_shared<QPointer<const ResultsOutlineViewVC>>(this);
    return ContentEntryPromise{
        *archive, item->location, item->title,
        [owner](std::optional<std::string> name, std::optional<float> percent) {
            // The guarded pointer is tested when the posted call runs on the main queue, not when
            // it is posted, so progress that arrives after the controller is gone is dropped.
            MainQueue::post([owner, name = std::move(name), percent] {
                if (*owner && (*owner)->delegate_)
                    (*owner)->delegate_->extractionStatus(name, percent);
            });
        },
        [gone = windowGone] { return gone->load(); }};
}

// MARK: Expansion

void ResultsOutlineViewVC::expanded(const QModelIndex& index)
{
    const auto node = items->sharedNode(index);
    if (!node || !node->canShowChildren(node->kind()))
        return;
    const auto m = model.lock();
    // The shared pointer stays in scope because loadChildren receives only the raw query pointer.
    // Children are loaded in the model's present order, or by name and not reversed if the model
    // is gone.
    const auto query = m ? m->currentQuery() : nullptr;
    node->loadChildren(m ? m->currentColumn() : Column::name, m && m->currentColumnReversed(), query.get());
    // Children hang below column 0, whichever column the signal's index is in. Their rows must be
    // in the item model before the special ones among them can be made to span the view.
    items->showChildren(index.siblingAtColumn(0));
    const QModelIndex parent = index.siblingAtColumn(0);
    for (int row = 0; row < items->rowCount(parent); ++row)
        if (const UINode* child = ResultsItemModel::nodeOf(items->index(row, 0, parent));
            child && ResultsItemModel::isSpecialRow(*child))
            view->setFirstColumnSpanned(row, parent, true);
    scheduleVisibleItemsCheck();
}

void ResultsOutlineViewVC::collapsed(const QModelIndex& index)
{
    const auto node = items->sharedNode(index);
    if (!node)
        return;
    // The reverse order of expanded: the rows leave the item model first and the node is purged
    // second. The local shared pointer holds the node through both.
    items->hideChildren(index.siblingAtColumn(0));
    node->purgeChildren();
}

// MARK: Columns

void ResultsOutlineViewVC::setupColumns()
{
    const auto m = model.lock();
    if (m) {
        // The stored sort is applied only where it differs: setting it again would end the given order
        // of a listing the user never re-sorted.
        const auto stored = defaults.string("highlightedTableColumn");
        // No stored value means the name column; a stored value that matches no column leaves the
        // model's own column in place.
        const auto column = stored ? columnFromRawValue(*stored) : std::optional<Column>(Column::name);
        if (column && *column != m->currentColumn())
            m->setCurrentColumn(*column);
        highlighted = m->currentColumn();
        if (const bool reversed = defaults.boolValue("currentColumnReversed");
            reversed != m->currentColumnReversed())
            m->setCurrentColumnReversed(reversed);
    }
    headerView->resetCells();
    headerView->cell(int(Column::rank)).accessibilityIdentifier = "rankColumnHeader";
    if (m) {
        auto& cell = headerView->cell(int(m->currentColumn()));
        cell.shouldDrawSortIndicator = true;
        cell.assending = m->currentColumnReversed();
    }
    toggleVisibleColumnsBasedOnPreferences();
    setupHeaderContextMenu();
}

void ResultsOutlineViewVC::toggleVisibleColumnsBasedOnPreferences()
{
    for (int section = 0; section <= lastColumn; ++section)
        if (const auto key = visibilityPreferenceKey(Column(section)))
            view->setColumnHidden(section, !defaults.boolValue(*key));
}

void ResultsOutlineViewVC::setupHeaderContextMenu()
{
    // setupColumns comes here repeatedly, and building the menu again would also connect the
    // header's signal again.
    if (columnsMenu)
        return;
    columnsMenu = new QMenu("Columns", view);
    for (const auto& item : visibilityMenuItems) {
        QAction* action = columnsMenu->addAction(qs(item.title));
        action->setObjectName(qs(item.identifier));
        action->setCheckable(true);
        action->setChecked(defaults.boolValue(std::string(item.identifier) + "IsVisible"));
        connect(action, &QAction::triggered, this, [this, action] {
            if (columnVisibilityAction)
                columnVisibilityAction(action);
        });
    }
    connect(columnsMenu, &QMenu::aboutToShow, this, [this] {
        // The ticks are read again whenever the menu is about to open, because the preferences can
        // change without a click in it.
        for (QAction* action : columnsMenu->actions())
            if (!action->objectName().isEmpty())
                action->setChecked(defaults.boolValue(action->objectName().toStdString() + "IsVisible"));
    });
    headerView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(headerView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { columnsMenu->popup(headerView->mapToGlobal(at)); });
}

void ResultsOutlineViewVC::headerClicked(int section)
{
    const auto m = model.lock();
    if (!m || section < 0 || section > lastColumn)
        return;
    if (highlighted)
        headerView->cell(int(*highlighted)).shouldDrawSortIndicator = false;
    const Column clicked = Column(section);
    const Column previous = m->currentColumn();
    m->setCurrentColumn(clicked);
    auto& cell = headerView->cell(section);
    cell.shouldDrawSortIndicator = true;
    // The first click on another column uses the direction its cell already holds; a click on the
    // current sort column flips it. If the current cell holds false, one click gives true and the
    // next gives false again.
    if (clicked == previous)
        cell.assending = !cell.assending;
    m->setCurrentColumnReversed(cell.assending);
    highlighted = clicked;
    headerView->viewport()->update();
    m->resortResults();
    saveColumns();
}

void ResultsOutlineViewVC::saveColumns()
{
    if (highlighted)
        defaults.set("highlightedTableColumn", std::string(rawValue(*highlighted)));
    if (const auto m = model.lock())
        defaults.set("currentColumnReversed", m->currentColumnReversed());
}

void ResultsOutlineViewVC::migrateSizeColumnDefaultWidthIfNeeded()
{
    if (defaults.boolValue("sizeColumnDefaultWidthMigrated"))
        return;
    defaults.set("sizeColumnDefaultWidthMigrated", true);
    if (view->columnWidth(int(Column::size)) < 114)
        view->setColumnWidth(int(Column::size), 114);
}

void ResultsOutlineViewVC::prepareForContentSearch()
{
    defaults.set("rankInVisible", true);
    toggleVisibleColumnsBasedOnPreferences();
    // moveSection takes visual positions, so the present one of the rank column is looked up
    // first. Position 1 is the second place in the header, and a column already there does not
    // move.
    headerView->moveSection(headerView->visualIndex(int(Column::rank)), 1);
}

void ResultsOutlineViewVC::endContentSearch()
{
    defaults.set("rankInVisible", false);
    toggleVisibleColumnsBasedOnPreferences();
}

void ResultsOutlineViewVC::calculateRankScale(bool andSizeScale)
{
    // A full pass, unlike the raising in displayChanged, so it can also lower the scales. While a
    // rank is pending, highestRank keeps its former value. Without a model the scan is empty:
    // ranks count as known, with a highest of 0.
    RowScan scan;
    if (const auto m = model.lock())
        for (const auto& node : m->displayItems())
            scan.add(*node);
    if (andSizeScale)
        scales_.highestSize = scan.highestSize;
    scales_.allRanksKnown = !scan.rankPending;
    if (!scan.rankPending)
        scales_.highestRank = scan.highestRank;
}

void ResultsOutlineViewVC::preferencesChanged()
{
    // The view keeps the height of its rows: a new text size lays them out again at once.
    if (const int height = cellDelegate->rowHeight(); height != laidOutRowHeight) {
        laidOutRowHeight = height;
        view->doItemsLayout();
    }
    setupColumns();
    toggleVisibleColumnsBasedOnPreferences();
    const auto m = model.lock();
    if (!m)
        return;
    if (defaults.boolValue("tagsIsVisible")) {
        // An order by tags depends on rows off screen too, so all nodes are queued; for another
        // sort column the rows on screen are rechecked.
        if (m->currentColumn() == Column::tags)
            m->enqueueAllNodesForTags();
        else
            recheckVisibleItemsAfterSearch();
    } else {
        m->resortResults();
    }
    m->scheduleFolderSizing();
}

// MARK: Rows on screen

void ResultsOutlineViewVC::setupVisibleItemsCheck()
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ResultsOutlineViewVC::applicationStateChanged);
    connect(&animationTimer, &QTimer::timeout, this, &ResultsOutlineViewVC::animationLoop);
    animationTimer.setInterval(1000);
}

void ResultsOutlineViewVC::scheduleVisibleItemsCheck()
{
    // After the reload has been laid out, on a later turn of the loop; one check serves many calls.
    if (checkScheduled)
        return;
    checkScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check runs, so a request made during it can schedule another one.
        checkScheduled = false;
        informNodesBecameVisible();
    });
}

void ResultsOutlineViewVC::recheckVisibleItemsAfterSearch()
{
    if (const auto m = model.lock())
        m->lastVisibleNodes.clear();
    scheduleVisibleItemsCheck();
}

void ResultsOutlineViewVC::informNodesBecameVisible()
{
    const auto m = model.lock();
    if (!m || !view->isVisible())
        return;
    std::vector<UINode::Ptr> visible;
    QModelIndex first = view->indexAt(QPoint(1, 1));
    QModelIndex last;
    const int bottom = view->viewport()->height();
    // A row counts as visible while its top edge is above the bottom: rows 20 pixels high in a
    // viewport of 90 start at 0, 20, 40, 60 and 80, so the fifth counts though it is cut off.
    for (QModelIndex index = first; index.isValid() && view->visualRect(index).top() < bottom;
         index = view->indexBelow(index)) {
        if (auto node = items->sharedNode(index))
            visible.push_back(std::move(node));
        last = index;
    }
    if (visible.empty())
        return;
    const std::size_t firstRow = std::size_t(std::max(view->verticalScrollBar()->value(), 0));
    const std::size_t n = visible.size();
    // The scroll bar's maximum is the first row when scrolled to the end, so adding the rows on
    // screen gives about the length of the list: 80 and 20 make 100.
    const std::size_t total = std::size_t(std::max(view->verticalScrollBar()->maximum(), 0)) + n;
    const auto range = VisibleCheckQueue::upcomingRange({firstRow, firstRow + n}, previousFirstVisibleRow, total);
    previousFirstVisibleRow = firstRow;
    std::vector<UINode::Ptr> upcoming;
    // A range that ends at or before the first visible row lies above it. The walk starts next to
    // the visible rows and goes outwards, so for rows 20 to 39 above row 40, row 39 comes first.
    // The range only sets the number of steps, and the walk stops early where the list ends.
    const bool above = range.upper <= firstRow;
    QModelIndex index = above ? view->indexAbove(first) : view->indexBelow(last);
    for (std::size_t i = range.lower; i < range.upper && index.isValid(); ++i) {
        if (auto node = items->sharedNode(index))
            upcoming.push_back(std::move(node));
        index = above ? view->indexAbove(index) : view->indexBelow(index);
    }
    m->appIsActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    m->nodesBecameVisible(visible, upcoming, UINodeModel::VisualState::list);
}

void ResultsOutlineViewVC::applicationStateChanged(Qt::ApplicationState state)
{
    const auto m = model.lock();
    if (state == Qt::ApplicationActive) {
        animationTimer.start();
        if (m) {
            m->appIsActive = true;
            m->scheduleFolderSizing();
        }
    } else {
        animationTimer.stop();
        if (m)
            m->appIsActive = false;
    }
}

void ResultsOutlineViewVC::animationLoop()
{
    const int bottom = view->viewport()->height();
    for (QModelIndex index = view->indexAt(QPoint(1, 1)); index.isValid() && view->visualRect(index).top() < bottom;
         index = view->indexBelow(index)) {
        UINode* node = ResultsItemModel::nodeOf(index);
        if (!node || !node->displayIcon16x)
            continue;
        auto changes = node->dynamic();
        if (changes.labelColors.empty())
            continue;
        // Goes round the colours: with three of them 0, 1, 2, then 0 again. The check for an empty
        // list above also keeps this remainder from dividing by zero. The changed copy goes back
        // into the node before its name cell is repainted.
        changes.currentColorIndex = (changes.currentColorIndex + 1) % std::int64_t(changes.labelColors.size());
        node->changed(std::move(changes));
        view->update(index.siblingAtColumn(int(Column::name)));
    }
}

} // namespace tarnivo

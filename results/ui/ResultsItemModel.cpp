/*
 * Keeps a flat array of top-level rows and two maps for the open rows, and answers Qt's queries
 * from them. An index carries its node's address, so a cell is read straight from the node and a
 * parent is found by looking the node up in `parentOf`. apply() removes, reorders and inserts in
 * that order, because removals count in the old list, the new order among the rows left and
 * insertions in the new list. Nodes must stay alive while the model names them: `list` holds the
 * top-level ones, `shownChildren` the others.
 */
#include "results/ui/ResultsItemModel.h"

#include "results/ColumnKeys.h"
#include "results/ui/QtIconSource.h"

#include <QMimeData>

#include <algorithm>

namespace tarnivo {

namespace {

// Counts on rank being the last column. The titles below follow the order of `Column`; one left
// out would give a null entry, not a compile error.
constexpr int columnTotal = int(Column::rank) + 1;

const char* const columnTitles[columnTotal] = {"",     "Name",   "Size", "Date Modified", "Date Created",
                                               "Date Last Opened", "Kind", "Inside", "Tags", "Path", "Rank"};

} // namespace

bool ResultsItemModel::isSpecialRow(const UINode& node)
{
    return node.kind() == UINode::Kind::foundItem && node.foundItem &&
           (node.foundItem->type == FoundItem::Category::summary ||
            node.foundItem->type == FoundItem::Category::message);
}

ResultsItemModel::ResultsItemModel(const DefaultsStore& defaults, QObject* parent)
    : QAbstractItemModel(parent), defaults(defaults)
{
}

UINode::Ptr ResultsItemModel::sharedNode(const QModelIndex& index) const
{
    // The index holds a bare pointer, so it must be a current one: an index kept from before its
    // row was removed may name a node that is gone.
    UINode* node = nodeOf(index);
    return node ? node->shared_from_this() : nullptr;
}

std::uint8_t ResultsItemModel::traitsOf(const UINode& node, UINode::Kind kind)
{
    // Only found items can be messages; the others need not read their found item.
    const bool isMessage = kind == UINode::Kind::foundItem && node.foundItem &&
                           node.foundItem->type == FoundItem::Category::message;
    // The two bits are independent: a row that can open and be dragged gives 1 | 2 = 3, a message
    // that cannot open gives 0.
    return std::uint8_t((node.canShowChildren(kind) ? expandable : 0) | (isMessage ? 0 : draggable));
}

std::vector<QModelIndex> ResultsItemModel::selectedRows(const QItemSelection& selection)
{
    // Rows are selected whole, so each range's rows are selected rows; asking the selection model
    // row by row would test every range for every row.
    std::vector<QModelIndex> rows;
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(range.model()->index(row, 0, range.parent()));
    // Ranges may overlap: rows 2 to 4 and 4 to 5 give 2, 3, 4, 4, 5, and one 4 is dropped. Indexes
    // compare by row number first, so rows under different parents mix in the order, but equal
    // numbers under two parents both stay because their nodes differ.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// MARK: Changes of the top-level rows

void ResultsItemModel::apply(const DisplayChange& change)
{
    if (change.reset) {
        // A reset invalidates the views' persistent indexes, so selection and open rows are not
        // carried over and the children's records can simply be dropped.
        beginResetModel();
        top.clear();
        top.reserve(change.rows->size());
        for (const auto& node : *change.rows)
            top.push_back(rowOf(*node));
        list = change.rows;
        shownChildren.clear();
        parentOf.clear();
        endResetModel();
    } else {
        // The list that goes keeps its rows alive until every signal about them has been sent.
        const auto old = std::exchange(list, change.rows);
        // Must come first: these positions count in the old list, which `top` still matches here.
        removeRows(change.removed);
        if (!change.keptOrder.empty() || !change.replaced.empty())
            reorderRows(change);
        insertRows(change);
    }
    emit displayApplied(change.morePartsFollow);
}

void ResultsItemModel::removeRows(const std::vector<std::uint32_t>& removed)
{
    // Runs of neighbouring rows, the last first, so the positions of the runs before stay true.
    for (std::size_t end = removed.size(); end > 0;) {
        // Positions 2, 3 and 7 make two runs: row 7 goes first, then rows 2 to 3, whose numbers
        // the first removal did not touch.
        std::size_t begin = end - 1;
        while (begin > 0 && removed[begin - 1] + 1 == removed[begin])
            --begin;
        const int first = int(removed[begin]), last = int(removed[end - 1]);
        beginRemoveRows({}, first, last);
        // Drops the records of what was open under these rows; otherwise `parentOf` would keep
        // addresses of nodes that may be freed.
        for (int row = first; row <= last; ++row)
            forget(top[std::size_t(row)].node);
        top.erase(top.begin() + first, top.begin() + last + 1);
        endRemoveRows();
        end = begin;
    }
}

void ResultsItemModel::reorderRows(const DisplayChange& change)
{
    // Sent before the persistent indexes are read below, because selection models and views may
    // make theirs in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const auto placeOf = [&](std::size_t i) {
        // Entry i is the new place of the row now at i; an empty order means that rows stay put
        // and only nodes are replaced. With rows p, q, r and the order 2, 0, 1, the result is q,
        // r, p.
        return change.keptOrder.empty() ? i : std::size_t(change.keptOrder[i]);
    };
    std::vector<Row> kept(top.size());
    for (std::size_t i = 0; i < top.size(); ++i)
        kept[placeOf(i)] = top[i];
    // A replaced row takes its new node, the r-th of the new list's rows that are not insertions.
    std::unordered_map<const UINode*, UINode*> replacedBy;
    if (!change.replaced.empty()) {
        std::vector<UINode*> keptNodes;
        keptNodes.reserve(kept.size());
        // Both lists rise, so one pass is enough. With five new rows and insertions at 1 and 3,
        // the kept nodes are those of rows 0, 2 and 4, and a replaced position 1 means new row 2.
        for (std::size_t j = 0, next = 0; j < change.rows->size(); ++j) {
            if (next < change.inserted.size() && change.inserted[next] == j)
                ++next;
            else
                keptNodes.push_back((*change.rows)[j].get());
        }
        for (const std::uint32_t r : change.replaced)
            replacedBy.emplace(kept[r].node, keptNodes[r]);
    }
    // Climbs from a shown child through any number of open levels to its top-level node; a
    // top-level node is returned as it is.
    const auto topAncestor = [&](const UINode* node) {
        for (auto it = parentOf.find(node); it != parentOf.end(); it = parentOf.find(node))
            node = it->second;
        return node;
    };
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // Worked out while `parentOf` is still whole: the forget() calls further down erase the
    // entries that tell children from top-level rows. Children under a replaced node get an
    // invalid index, which drops them from the selection.
    for (const QModelIndex& index : from) {
        const UINode* node = nodeOf(index);
        if (parentOf.contains(node)) // a shown child: its parent's index moves with its row
            to.append(replacedBy.contains(topAncestor(node)) ? QModelIndex() : index);
        else
            to.append(createIndex(int(placeOf(std::size_t(index.row()))), index.column(),
                                  kept[placeOf(std::size_t(index.row()))].node));
    }
    // What was open under a replaced node closes.
    for (auto& row : kept)
        if (const auto it = replacedBy.find(row.node); it != replacedBy.end()) {
            forget(row.node);
            row = rowOf(*it->second);
        }
    // Top-level indexes made above still carry the old node's address. They take the new one here,
    // so a replaced row stays selected or current; invalid indexes have a null node and match
    // nothing.
    for (qsizetype i = 0; i < to.size(); ++i)
        if (const auto it = replacedBy.find(nodeOf(to[i])); it != replacedBy.end())
            to[i] = createIndex(to[i].row(), to[i].column(), it->second);
    // The rows are swapped in before layoutChanged, since views query the model again as soon as
    // they hear it.
    top = std::move(kept);
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultsItemModel::insertRows(const DisplayChange& change)
{
    const auto& inserted = change.inserted;
    if (inserted.empty())
        return;
    std::size_t runs = 1;
    // A run starts wherever a position does not follow the one before: 1, 2 and 4 are two runs.
    for (std::size_t i = 1; i < inserted.size(); ++i)
        runs += inserted[i - 1] + 1 != inserted[i];
    // Rows landing all over the list, as a search's later rows do: one change of layout instead of a
    // signal per run (each a pass over the view's bookkeeping), which the view lays out once as it
    // would after the runs anyway.
    const bool scattered = runs > scatteredRuns;
    if (scattered)
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Every row goes into place in one pass; the runs are then let in one by one.
    std::vector<Row> all;
    all.reserve(top.size() + inserted.size());
    std::size_t held = 0;
    waitingBefore.clear();
    waitingSum.assign(1, 0);
    for (std::size_t i = 0; i < inserted.size(); ++i) {
        // Old rows fill the gap up to the next insertion. With old rows a, b, c and insertions at
        // 1, 2 and 4, `top` becomes a, X, Y, b, Z, c, `waitingBefore` 1, 2 and `waitingSum` 0, 2,
        // 3. The positions must be in rising order.
        while (all.size() < inserted[i])
            all.push_back(top[held++]);
        if (i == 0 || inserted[i - 1] + 1 != inserted[i]) {
            waitingBefore.push_back(std::uint32_t(held));
            waitingSum.push_back(waitingSum.back());
        }
        ++waitingSum.back();
        all.push_back(rowOf(*(*change.rows)[inserted[i]]));
    }
    all.insert(all.end(), top.begin() + std::ptrdiff_t(held), top.end());
    top = std::move(all);
    if (scattered) {
        // A top-level row moves down by the rows of the runs at or before its old place; shown
        // children keep their rows under parents that move with theirs.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from) {
            if (parentOf.contains(nodeOf(index))) {
                to.append(index);
                continue;
            }
            const auto old = std::uint32_t(index.row());
            // With insertions at 1, 2 and 4 among three old rows, old row 0 stays, row 1 has one
            // run of two rows at or before it and moves to 3, and row 2 has both runs and moves to
            // 5.
            const auto runsBefore = std::upper_bound(waitingBefore.begin(), waitingBefore.end(), old) - waitingBefore.begin();
            const auto row = old + waitingSum[std::size_t(runsBefore)];
            to.append(createIndex(int(row), index.column(), top[row].node));
        }
        // Cleared before the views are told, or shownTopCount() would still leave out the new
        // rows.
        waitingBefore.clear();
        waitingSum.assign(1, 0);
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        return;
    }
    for (firstWaiting = 0; firstWaiting < waitingBefore.size();) {
        // The run's old place plus the rows let in before it: for runs before old rows 1 and 2
        // with two rows and one, the signals name rows 1 to 2, then row 4.
        const int first = int(waitingBefore[firstWaiting] + waitingSum[firstWaiting]);
        const int count = int(waitingSum[firstWaiting + 1] - waitingSum[firstWaiting]);
        beginInsertRows({}, first, first + count - 1);
        // Moved on between the two signals: until then the count and index() answer as before the
        // run, and from endInsertRows() on, the views find its rows.
        ++firstWaiting;
        endInsertRows();
    }
    // Back to the resting state, in which topIndex() returns its argument and shownTopCount() is
    // the whole of `top`.
    waitingBefore.clear();
    waitingSum.assign(1, 0);
    firstWaiting = 0;
}

std::size_t ResultsItemModel::topIndex(int row) const
{
    const auto r = std::uint32_t(row);
    // No run is waiting, which is the case outside insertRows(), so shown rows and `top` agree.
    if (firstWaiting == waitingBefore.size())
        return r;
    // Shown, a waiting run would begin at its place among the rows that were there plus the rows let in so
    // far; a row at or past that place lies the run's length further on in `top`.
    const std::uint32_t letIn = waitingSum[firstWaiting];
    if (r < letIn + waitingBefore[firstWaiting])
        return r;
    // For `top` a, X, Y, b, Z, c with both runs waiting, shown row 1 lies past the first run only,
    // so it maps to 1 + 2 = 3, which is b; shown row 2 lies past both and maps to 5, which is c.
    const auto past =
        std::upper_bound(waitingBefore.begin() + std::ptrdiff_t(firstWaiting), waitingBefore.end(), r - letIn);
    return r + (waitingSum[std::size_t(past - waitingBefore.begin())] - letIn);
}

std::size_t ResultsItemModel::shownTopCount() const
{
    // Takes off the rows of the runs still waiting: 6 - (3 - 0) = 3 before the first of two runs
    // holding three rows, 6 - (3 - 2) = 5 after it.
    return top.size() - (waitingSum.back() - waitingSum[firstWaiting]);
}

// MARK: Children

const ResultsItemModel::Children* ResultsItemModel::childrenUnder(const UINode* parent) const
{
    const auto it = shownChildren.find(parent);
    // Null means a closed row; an open row without children has a record with an empty list.
    return it == shownChildren.end() ? nullptr : &it->second;
}

QModelIndex ResultsItemModel::indexOf(const UINode& node, int column) const
{
    if (const auto parentNode = parentOf.find(&node); parentNode != parentOf.end()) {
        const Children* children = childrenUnder(parentNode->second);
        const auto& nodes = children->nodes;
        const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const UINode::Ptr& n) { return n.get() == &node; });
        return createIndex(int(it - nodes.begin()), column, const_cast<UINode*>(&node));
    }
    // A walk over all top-level rows, so costly for a long list. The position found is the row
    // number as long as no inserted run is waiting.
    const auto it = std::find_if(top.begin(), top.end(), [&](const Row& row) { return row.node == &node; });
    if (it == top.end())
        return {};
    return createIndex(int(it - top.begin()), column, const_cast<UINode*>(&node));
}

void ResultsItemModel::showChildren(const QModelIndex& index)
{
    UINode* node = nodeOf(index);
    if (!node)
        return;
    // An open row is closed first, so its old children are signalled away before the new ones come
    // in as rows 0 onwards.
    hideChildren(index);
    auto children = node->children();
    const QModelIndex parent = index.siblingAtColumn(0);
    // Kept also when empty: the row is open, so children that arrive later are shown.
    if (children.empty()) {
        shownChildren[node] = Children{parent, {}};
        return;
    }
    beginInsertRows(parent, 0, int(children.size()) - 1);
    for (const auto& child : children)
        parentOf[child.get()] = node;
    // The parent is stored as a persistent index, so parent() still answers rightly after the row
    // has moved.
    shownChildren[node] = Children{parent, std::move(children)};
    endInsertRows();
}

void ResultsItemModel::forget(const UINode* node)
{
    const auto it = shownChildren.find(node);
    if (it == shownChildren.end())
        return;
    // Moved out before the record is erased, which keeps the children alive while the loop uses
    // their addresses and recurses into rows open below them. No signals are sent here; that is
    // the caller's part.
    const auto children = std::move(it->second.nodes);
    shownChildren.erase(it);
    for (const auto& child : children) {
        parentOf.erase(child.get());
        forget(child.get());
    }
}

void ResultsItemModel::hideChildren(const QModelIndex& index)
{
    const UINode* node = nodeOf(index);
    const auto it = shownChildren.find(node);
    if (!node || it == shownChildren.end())
        return;
    // No rows were shown, so there is nothing to signal: a removal from 0 to -1 would not be a
    // valid range.
    if (it->second.nodes.empty()) {
        shownChildren.erase(it);
        return;
    }
    beginRemoveRows(index.siblingAtColumn(0), 0, int(it->second.nodes.size()) - 1);
    forget(node);
    endRemoveRows();
}

void ResultsItemModel::rowChanged(const UINode& node)
{
    const QModelIndex first = indexOf(node, 0);
    if (!first.isValid())
        return;
    // A file whose found items arrived can be expanded now.
    if (!first.parent().isValid())
        top[std::size_t(first.row())].traits = traitsOf(node, node.kind());
    // Rebuilt only when the children's identities differ, because showing them again removes their
    // rows and with them any selection or open rows below.
    if (const Children* children = childrenUnder(&node); children && !UINode::sameIDs(children->nodes, node.children()))
        showChildren(first);
    emit dataChanged(first, first.siblingAtColumn(columnTotal - 1));
}

QModelIndex ResultsItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnTotal)
        return {};
    if (!parent.isValid()) {
        // Checked against the shown count, not the size of `top`, which may already hold rows the
        // views have not been told about.
        if (std::size_t(row) >= shownTopCount())
            return {};
        return createIndex(row, column, top[topIndex(row)].node);
    }
    const Children* children = childrenUnder(nodeOf(parent));
    if (!children || std::size_t(row) >= children->nodes.size())
        return {};
    return createIndex(row, column, children->nodes[std::size_t(row)].get());
}

QModelIndex ResultsItemModel::parent(const QModelIndex& index) const
{
    // A shortcut while nothing is open, when every row is top-level.
    if (parentOf.empty())
        return {};
    const auto it = parentOf.find(nodeOf(index));
    if (it == parentOf.end())
        return {};
    return QModelIndex(childrenUnder(it->second)->parent);
}

int ResultsItemModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(shownTopCount());
    // Only the first column has rows under it, matching the column 0 parents that showChildren()
    // stores.
    if (parent.column() > 0)
        return 0;
    const Children* children = childrenUnder(nodeOf(parent));
    return children ? int(children->nodes.size()) : 0;
}

int ResultsItemModel::columnCount(const QModelIndex&) const
{
    return columnTotal;
}

std::uint8_t ResultsItemModel::traitsAt(const QModelIndex& index) const
{
    // A layout asks this of every row: with nothing open, every row is a top-level one.
    const UINode* node = nodeOf(index);
    if (parentOf.empty() || !parentOf.contains(node))
        return top[topIndex(index.row())].traits;
    return traitsOf(*node, node->kind());
}

bool ResultsItemModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return shownTopCount() > 0;
    // Answers from the trait, not from the rows shown: a closed row has a row count of 0 but must
    // still offer to open.
    return parent.column() == 0 && (traitsAt(parent) & expandable);
}

QVariant ResultsItemModel::data(const QModelIndex& index, int role) const
{
    const UINode* node = nodeOf(index);
    return node ? cellData(*node, Column(index.column()), role) : QVariant();
}

QVariant ResultsItemModel::cellData(const UINode& node, Column column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (column) {
        case Column::name:
            return QString::fromStdString(node.displayName());
        case Column::size:
            return QString::fromStdString(node.displayTotalSize());
        case Column::kind:
            return QString::fromStdString(node.displayKind());
        case Column::inside:
            return QString::fromStdString(node.displayInside());
        case Column::path:
            return QString::fromStdString(node.displayPath());
        default:
            return {};
        }
    case iconRole:
        if (const auto* image = qtRowImage(node.displayIcon16x))
            return image->icon;
        return {};
    case labelColorRole: {
        const auto state = node.state();
        const auto& colors = state->labelColors;
        if (colors.empty())
            return {};
        // The index wraps round the colours there are: index 5 with three colours picks colour 2.
        // The empty list is ruled out above, as the remainder would divide by zero.
        return qtColor(colors[std::size_t(state->currentColorIndex) % colors.size()]);
    }
    case styledNameRole:
    case selectedStyledNameRole:
        return QVariant::fromValue(role == selectedStyledNameRole
                                       ? node.displayNameAttributedSelected(defaults)
                                       : node.displayNameAttributedUnselected(defaults));
    case wideRowRole:
        return isSpecialRow(node);
    case blankCellRole:
        return node.kind() == UINode::Kind::foundItem && !isSpecialRow(node) && column != Column::name &&
               column != Column::size && column != Column::modDate;
    case totalSizeRole:
        return qulonglong(node.totalSize());
    case rankRole: {
        // Pending gives no value, so a cell can tell it from 0, the rank of a row without a search
        // result.
        if (node.isContentRankPending())
            return {};
        qlonglong rank = 0;
        node.suppliedSearchResult.read([&](const std::optional<SearchResult>& result) {
            if (result)
                rank = result->contentSearchResultsRank;
        });
        return rank;
    }
    case tagNamesRole: {
        QStringList names;
        for (const auto& name : node.state()->tagNames)
            names.append(QString::fromStdString(name));
        return names;
    }
    case dateRole:
        switch (column) {
        case Column::modDate:
            return qlonglong(node.modificationDate);
        case Column::created:
            return qlonglong(node.creationDate);
        case Column::lastAccessDate:
            return qlonglong(node.lastAccessDate);
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant ResultsItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rejects sections out of range before they index the titles or are cast to a `Column`.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal)
        return {};
    if (role == Qt::DisplayRole)
        return QString(columnTitles[section]);
    if (role == Qt::UserRole) // the identifier, as stored for the sort column
        return QString::fromUtf8(rawValue(Column(section)).data());
    return {};
}

Qt::ItemFlags ResultsItemModel::flags(const QModelIndex& index) const
{
    const UINode* node = nodeOf(index);
    if (!node)
        return Qt::NoItemFlags;
    const std::uint8_t traits = traitsAt(index);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (traits & draggable)
        flags |= Qt::ItemIsDragEnabled;
    // Lets the view's layout skip asking a leaf whether it has children or is expanded.
    if (!(traits & expandable))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QStringList ResultsItemModel::mimeTypes() const
{
    return {"text/uri-list"};
}

QMimeData* ResultsItemModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<const UINode*> rows;
    // A selected row arrives as one index per column, so a node already taken is skipped; the
    // order is that of the indexes given.
    for (const QModelIndex& index : indexes)
        if (const UINode* node = nodeOf(index); node && std::find(rows.begin(), rows.end(), node) == rows.end())
            rows.push_back(node);
    // A null result means there is nothing to drag, as when no `dragData` is set.
    return rows.empty() || !dragData ? nullptr : dragData(rows);
}

Qt::DropActions ResultsItemModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

} // namespace tarnivo

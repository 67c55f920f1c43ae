#include "results/ui/ResultsItemModel.h"

#include "results/ColumnKeys.h"

#include <QMimeData>

#include <algorithm>

namespace tarnivo {

namespace {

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

UINode::Ptr ResultsItemModel::sharedNode(const QModelIndex& index) const
{
    const UINode* node = nodeOf(index);
    if (!node)
        return nullptr;
    const auto* rows = rowsUnder(nodeOf(parent(index)));
    if (!rows || index.row() >= int(rows->size()))
        return nullptr;
    return (*rows)[std::size_t(index.row())];
}

std::uint8_t ResultsItemModel::traitsOf(const UINode& node, UINode::Kind kind)
{
    // Only found items can be messages; the others need not read their found item.
    const bool isMessage = kind == UINode::Kind::foundItem && node.foundItem &&
                           node.foundItem->type == FoundItem::Category::message;
    return std::uint8_t((UINode::isLeaf(kind) ? 0 : expandable) | (isMessage ? 0 : draggable));
}

void ResultsItemModel::setTopLevel(std::vector<UINode::Ptr> nodes, std::vector<std::uint8_t> traits)
{
    beginResetModel();
    // The old rows are let go one by one, fetched ahead like any pass over them.
    for (std::size_t i = 0; i < top.size(); ++i) {
        if (i + fetchAhead < top.size())
            prefetch(top[i + fetchAhead].get());
        top[i].reset();
    }
    top = std::move(nodes);
    topTraits = std::move(traits);
    topRow.clear();
    shownChildren.clear();
    endResetModel();
}

const std::vector<UINode::Ptr>* ResultsItemModel::rowsUnder(const UINode* parent) const
{
    if (!parent)
        return &top;
    const auto it = shownChildren.find(parent);
    return it == shownChildren.end() ? nullptr : &it->second;
}

std::optional<int> ResultsItemModel::topRowOf(const UINode& node) const
{
    // Built on first need: a reload of a long list with nothing expanded never asks.
    if (topRow.empty() && !top.empty()) {
        topRow.reserve(top.size());
        for (std::size_t i = 0; i < top.size(); ++i)
            topRow.emplace(top[i].get(), int(i));
    }
    const auto it = topRow.find(&node);
    return it == topRow.end() ? std::nullopt : std::optional<int>(it->second);
}

std::uint8_t ResultsItemModel::traitsAt(const QModelIndex& index, const UINode& node) const
{
    const auto row = std::size_t(index.row());
    if (row < topTraits.size() && top[row].get() == &node)
        return topTraits[row];
    return traitsOf(node, node.kind());
}

QModelIndex ResultsItemModel::indexOf(const UINode& node, int column) const
{
    if (const auto row = topRowOf(node))
        return createIndex(*row, column, const_cast<UINode*>(&node));
    const auto parentNode = node.parent.lock();
    if (!parentNode)
        return {};
    const auto* rows = rowsUnder(parentNode.get());
    if (!rows)
        return {};
    const auto it = std::find_if(rows->begin(), rows->end(), [&](const UINode::Ptr& n) { return n.get() == &node; });
    if (it == rows->end())
        return {};
    return createIndex(int(it - rows->begin()), column, const_cast<UINode*>(&node));
}

void ResultsItemModel::showChildren(const QModelIndex& index)
{
    UINode* node = nodeOf(index);
    if (!node)
        return;
    hideChildren(index);
    auto children = node->children();
    if (children.empty())
        return;
    beginInsertRows(index.siblingAtColumn(0), 0, int(children.size()) - 1);
    shownChildren[node] = std::move(children);
    endInsertRows();
}

void ResultsItemModel::forget(const UINode* node)
{
    const auto it = shownChildren.find(node);
    if (it == shownChildren.end())
        return;
    const auto children = std::move(it->second);
    shownChildren.erase(it);
    for (const auto& child : children)
        forget(child.get());
}

void ResultsItemModel::hideChildren(const QModelIndex& index)
{
    const UINode* node = nodeOf(index);
    const auto it = shownChildren.find(node);
    if (!node || it == shownChildren.end())
        return;
    if (it->second.empty()) {
        shownChildren.erase(it);
        return;
    }
    beginRemoveRows(index.siblingAtColumn(0), 0, int(it->second.size()) - 1);
    forget(node);
    endRemoveRows();
}

void ResultsItemModel::rowChanged(const UINode& node)
{
    // A file whose found items arrived can be expanded now.
    if (const auto row = topRowOf(node); row && std::size_t(*row) < topTraits.size())
        topTraits[std::size_t(*row)] = traitsOf(node, node.kind());
    const QModelIndex first = indexOf(node, 0);
    if (first.isValid())
        emit dataChanged(first, first.siblingAtColumn(columnTotal - 1));
}

QModelIndex ResultsItemModel::index(int row, int column, const QModelIndex& parent) const
{
    const auto* rows = rowsUnder(nodeOf(parent));
    if (!rows || row < 0 || row >= int(rows->size()) || column < 0 || column >= columnTotal)
        return {};
    return createIndex(row, column, (*rows)[std::size_t(row)].get());
}

QModelIndex ResultsItemModel::parent(const QModelIndex& index) const
{
    const UINode* node = nodeOf(index);
    // With no row expanded every row is a top-level one.
    if (!node || shownChildren.empty() || topRowOf(*node))
        return {};
    const auto parentNode = node->parent.lock();
    return parentNode ? indexOf(*parentNode, 0) : QModelIndex();
}

int ResultsItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const auto* rows = rowsUnder(nodeOf(parent));
    return rows ? int(rows->size()) : 0;
}

int ResultsItemModel::columnCount(const QModelIndex&) const
{
    return columnTotal;
}

bool ResultsItemModel::hasChildren(const QModelIndex& parent) const
{
    const UINode* node = nodeOf(parent);
    if (!node)
        return !top.empty();
    return parent.column() == 0 && (traitsAt(parent, *node) & expandable);
}

QVariant ResultsItemModel::data(const QModelIndex& index, int role) const
{
    const UINode* node = nodeOf(index);
    if (!node || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    switch (Column(index.column())) {
    case Column::name:
        return QString::fromStdString(node->displayName());
    case Column::size:
        return QString::fromStdString(node->displayTotalSize());
    case Column::kind:
        return QString::fromStdString(node->displayKind());
    case Column::inside:
        return QString::fromStdString(node->displayInside);
    case Column::path:
        return QString::fromStdString(node->displayPath);
    default:
        return {};
    }
}

QVariant ResultsItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    const std::uint8_t traits = traitsAt(index, *node);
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
    for (const QModelIndex& index : indexes)
        if (const UINode* node = nodeOf(index); node && std::find(rows.begin(), rows.end(), node) == rows.end())
            rows.push_back(node);
    return rows.empty() || !dragData ? nullptr : dragData(rows);
}

Qt::DropActions ResultsItemModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

} // namespace tarnivo

#pragma once

#include "results/Column.h"
#include "results/UINode.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnivo {

// The rows of a results list for a tree view: the top-level rows as given, and for each expanded
// row the children it had when it was expanded. It holds every node it hands out, so the view's
// indexes stay valid until the next reset. One column per `Column`, in its order. Main thread.
class ResultsItemModel final : public QAbstractItemModel {
    Q_OBJECT
  public:
    using QAbstractItemModel::QAbstractItemModel;

    static UINode* nodeOf(const QModelIndex& index) { return static_cast<UINode*>(index.internalPointer()); }
    UINode::Ptr sharedNode(const QModelIndex& index) const;
    // Summary lines and found mail messages: one wide text, no drag for messages.
    static bool isSpecialRow(const UINode& node);

    // What flags() and hasChildren() answer for a row. A layout asks it of every row, so the top-level
    // rows' answers come with the rows (`setTopLevel`, worked out in the pass a reload makes anyway).
    enum RowTrait : std::uint8_t { expandable = 1, draggable = 2 };
    static std::uint8_t traitsOf(const UINode& node, UINode::Kind kind);

    // A long re-sorted list's rows lie scattered in memory, so a pass over them fetches a few rows
    // ahead and their cache misses overlap: a row's use count (just before it, as make_shared places it),
    // its state lock and pointer (at its end), and the supplied result's lock and rank (at that one's end).
    static constexpr std::size_t fetchAhead = 12;
    static void prefetch(const UINode* node)
    {
        const char* start = reinterpret_cast<const char*>(node);
        __builtin_prefetch(start - 8);
        __builtin_prefetch(start + sizeof(UINode) - 1);
        __builtin_prefetch(start + sizeof(UINode) - 64);
        const char* result = reinterpret_cast<const char*>(&node->suppliedSearchResult);
        __builtin_prefetch(result + sizeof(node->suppliedSearchResult) - 1);
        __builtin_prefetch(result + sizeof(node->suppliedSearchResult) - 64);
    }

    // `traits` holds traitsOf() for each of the nodes.
    void setTopLevel(std::vector<UINode::Ptr> nodes, std::vector<std::uint8_t> traits);
    const std::vector<UINode::Ptr>& topLevel() const { return top; }
    QModelIndex indexOf(const UINode& node, int column = 0) const;
    // The row's children as now loaded in the node become the shown rows under it.
    void showChildren(const QModelIndex& index);
    // The rows under it go away (and the rows under those).
    void hideChildren(const QModelIndex& index);
    // The cells of one row, or of one column for a range of rows, are drawn again.
    void rowChanged(const UINode& node);

    // The drag data of the given rows, each once, in row order; none: no drag. Set by the list's owner.
    std::function<QMimeData*(const std::vector<const UINode*>& rows)> dragData;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

  private:
    const std::vector<UINode::Ptr>* rowsUnder(const UINode* parent) const;
    void forget(const UINode* node);
    std::optional<int> topRowOf(const UINode& node) const;
    std::uint8_t traitsAt(const QModelIndex& index, const UINode& node) const;

    std::vector<UINode::Ptr> top;
    std::vector<std::uint8_t> topTraits;
    mutable std::unordered_map<const UINode*, int> topRow;
    std::unordered_map<const UINode*, std::vector<UINode::Ptr>> shownChildren;
};

} // namespace tarnivo

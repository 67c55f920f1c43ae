#pragma once

#include "results/Column.h"
#include "results/UINode.h"

#include <QAbstractItemModel>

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

    void setTopLevel(std::vector<UINode::Ptr> nodes);
    const std::vector<UINode::Ptr>& topLevel() const { return top; }
    QModelIndex indexOf(const UINode& node, int column = 0) const;
    // The row's children as now loaded in the node become the shown rows under it.
    void showChildren(const QModelIndex& index);
    // The rows under it go away (and the rows under those).
    void hideChildren(const QModelIndex& index);
    // The cells of one row, or of one column for a range of rows, are drawn again.
    void rowChanged(const UINode& node);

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

    std::vector<UINode::Ptr> top;
    mutable std::unordered_map<const UINode*, int> topRow;
    std::unordered_map<const UINode*, std::vector<UINode::Ptr>> shownChildren;
};

} // namespace tarnivo

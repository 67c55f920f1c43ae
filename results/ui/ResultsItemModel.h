#pragma once

#include "core/DefaultsStore.h"
#include "results/Column.h"
#include "results/StyledText.h"
#include "results/UINode.h"
#include "results/UINodeModelDelegate.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QItemSelection>
#include <QPersistentModelIndex>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnivo {

// The rows of a results list for a tree view: the top-level rows as the node model publishes them, and
// for each expanded row the children it had when it was expanded. Changes of the top-level list come as
// removals, a new order and insertions (`DisplayChange`) and are passed on with row and layout signals,
// so the view's persistent indexes (its selection, current and expanded rows) follow their rows. One
// column per `Column`, in its order. Its cells are painted from its roles. Main thread.
class ResultsItemModel final : public QAbstractItemModel {
    Q_OBJECT
  public:
    // `defaults`: what the names' text size is read from.
    explicit ResultsItemModel(const DefaultsStore& defaults, QObject* parent = nullptr);

    // What a cell is painted from, beside the display role's text.
    enum CellRole {
        iconRole = Qt::UserRole + 1, // QIcon: a name cell's icon; none for a row without one
        labelColorRole,              // QColor: the icon's tint, none without labels
        styledNameRole,              // StyledText: the name with its marked words, unselected
        selectedStyledNameRole,      // StyledText: the same, selected
        wideRowRole,                 // bool: one text across the whole row (summary lines, found messages)
        blankCellRole, // bool: a found item's cell other than its name, size and date (not a wide row's)
        totalSizeRole, // qulonglong: the size in bytes
        rankRole,      // qlonglong: the content rank; none while it is pending
        tagNamesRole,  // QStringList
        dateRole,      // qlonglong: a date column's date in seconds, 0 for none
    };
    static QColor qtColor(const LabelColor& color)
    {
        return QColor(color.red, color.green, color.blue, color.alpha);
    }

    static UINode* nodeOf(const QModelIndex& index) { return static_cast<UINode*>(index.internalPointer()); }
    UINode::Ptr sharedNode(const QModelIndex& index) const;
    // Summary lines and found mail messages: one wide text, no drag for messages.
    static bool isSpecialRow(const UINode& node);

    // What flags() and hasChildren() answer for a row. A layout asks it of every row, so the top-level
    // rows' answers are worked out once, when the rows come in.
    enum RowTrait : std::uint8_t { expandable = 1, draggable = 2 };
    static std::uint8_t traitsOf(const UINode& node, UINode::Kind kind);

    // Ends with displayApplied().
    void apply(const DisplayChange& change);
    // The first-column indexes of a selection of whole rows, each once, ordered by row.
    static std::vector<QModelIndex> selectedRows(const QItemSelection& selection);
    QModelIndex indexOf(const UINode& node, int column = 0) const;
    // The row's children as now loaded in the node become the shown rows under it.
    void showChildren(const QModelIndex& index);
    // The rows under it go away (and the rows under those).
    void hideChildren(const QModelIndex& index);
    // The cells of one row are drawn again; an open row shows its node's children as they are now.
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

    // More runs of inserted rows than this reach the views as one change of layout.
    static constexpr std::size_t scatteredRuns = 64;

  signals:
    // A change of the top-level rows is in, after its row signals; a view that lays all of them out
    // at once may wait while more parts of an insertion follow.
    void displayApplied(bool morePartsFollow);

  private:
    struct Row {
        UINode* node; // held by `list`
        std::uint8_t traits;
    };
    struct Children {
        QPersistentModelIndex parent;
        std::vector<UINode::Ptr> nodes;
    };
    static Row rowOf(UINode& node) { return {&node, traitsOf(node, node.kind())}; }
    void removeRows(const std::vector<std::uint32_t>& removed);
    void reorderRows(const DisplayChange& change);
    void insertRows(const DisplayChange& change);
    // The position in `top` of a shown top-level row number.
    std::size_t topIndex(int row) const;
    std::size_t shownTopCount() const;
    std::uint8_t traitsAt(const QModelIndex& index) const;
    const Children* childrenUnder(const UINode* parent) const;
    void forget(const UINode* node);
    QVariant cellData(const UINode& node, Column column, int role) const;

    const DefaultsStore& defaults;
    std::shared_ptr<const std::vector<UINode::Ptr>> list = std::make_shared<const std::vector<UINode::Ptr>>();
    std::vector<Row> top;
    // While an insertion lets its runs of rows in one by one, `top` already holds them all; runs from
    // `firstWaiting` on are not shown yet. `waitingBefore` is each run's position among the rows that
    // were there before, `waitingSum` the count of rows in the runs before it.
    std::vector<std::uint32_t> waitingBefore;
    std::vector<std::uint32_t> waitingSum = {0};
    std::size_t firstWaiting = 0;
    std::unordered_map<const UINode*, Children> shownChildren; // by parent
    std::unordered_map<const UINode*, const UINode*> parentOf; // the shown children's parents
};

} // namespace tarnivo

Q_DECLARE_METATYPE(tarnivo::StyledText)

#pragma once

#include "results/UINode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnivo {

// How the display list went from the one a view shows to `rows`, worked out where the rows were merged,
// so that a view moves its rows instead of reading them all again. Applied in this order: the removals,
// then the kept rows' new order, then the insertions.
struct DisplayChange {
    std::shared_ptr<const std::vector<UINode::Ptr>> rows; // the list after the change
    // Nothing of the shown list is kept: the view starts afresh from `rows`.
    bool reset = false;
    // Ascending positions, in the shown list, of the rows that went.
    std::vector<std::uint32_t> removed;
    // Empty when the kept rows keep their order; otherwise for each kept row, in its old order, its
    // place among the kept rows in the new order.
    std::vector<std::uint32_t> keptOrder;
    // Ascending positions, among the kept rows in their new order, of rows whose node was replaced by one
    // made anew for the same file (`UINode::replacedID`): the row stays, with its selection.
    std::vector<std::uint32_t> replaced;
    // Ascending positions, in `rows`, of the rows that came in.
    std::vector<std::uint32_t> inserted;
    // A long insertion comes in parts, a main-queue turn each: more of it follows in the next turn, so a
    // view may leave its drawing until a change without this.
    bool morePartsFollow = false;
};

// A view that shows a model's rows; called on the main thread.
class UINodeModelDelegate {
  public:
    virtual ~UINodeModelDelegate() = default;
    // The display list changed as `change` says; displayItems() is already its new list.
    virtual void displayChanged(const DisplayChange& change) = 0;
    // One row's state changed: redraw it.
    virtual void reloadNode(const UINode::Ptr& node) = 0;
};

} // namespace tarnivo

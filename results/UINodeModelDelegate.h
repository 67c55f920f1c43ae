#pragma once

#include "results/UINode.h"

namespace tarnivo {

// A view that shows a model's rows; called on the main thread.
class UINodeModelDelegate {
  public:
    virtual ~UINodeModelDelegate() = default;
    // The display list was replaced: reload from displayItems().
    virtual void displayChanged() = 0;
    // One row's state changed: redraw it.
    virtual void reloadNode(const UINode::Ptr& node) = 0;
};

} // namespace tarnivo

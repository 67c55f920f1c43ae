#pragma once

#include "results/UINode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarnivo {

class QueryContainer;

// The status line's spinner while rows on screen get their details.
class UIUpdateProgress {
  public:
    virtual ~UIUpdateProgress() = default;
    virtual void startUIUpdateProgress() = 0;
    virtual void stopUIUpdateProgress() = 0;
};

// The window that owns a model: it supplies the query and the status line and hears selection sizes.
// Called on the main thread, except currentQuery(), which sorting reads on the model's queue.
class UINodeSelectionDelegate {
  public:
    virtual ~UINodeSelectionDelegate() = default;
    virtual std::vector<UINode::Ptr> relevantItems() const = 0;
    virtual void refreshSelection() = 0;
    virtual void selectionSizeCalculated(std::int64_t itemCount, std::uint64_t totalBytes)
    {
        (void)itemCount;
        (void)totalBytes;
    }
    // Top-level rows of the rows shown that removeNodes took out (trashed, deleted, gone).
    virtual void rowsRemoved(std::size_t count) { (void)count; }
    virtual std::shared_ptr<const QueryContainer> currentQuery() const = 0;
    virtual std::shared_ptr<UIUpdateProgress> progressView() const = 0;
};

} // namespace tarnivo

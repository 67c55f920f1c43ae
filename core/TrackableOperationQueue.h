#pragma once

#include <functional>
#include <memory>

#include "core/Locked.h"
#include "core/OperationQueue.h"

namespace tarnivo {

// An operation queue that counts the tracked operations added and not yet finished.
class TrackableOperationQueue : public OperationQueue {
  public:
    explicit TrackableOperationQueue(int maxConcurrent, std::string named = {},
                                     SourceLocation where = SourceLocation::current())
        : OperationQueue(maxConcurrent, std::string_view(named), where.file_name(), where.line())
    {
    }

    ~TrackableOperationQueue() override { waitUntilAllOperationsAreFinished(); }

    int trackedOperationsCount() const { return activeOperations.value(); }

    // Counts the block from now until its operation is finished, cancelled ones included.
    void addTrackedOperation(std::function<void()> block)
    {
        activeOperations.access([](int& n) { ++n; });
        std::shared_ptr<void> untrack(nullptr,
                                      [this](void*) { activeOperations.access([](int& n) { --n; }); });
        addOperation([untrack = std::move(untrack), block = std::move(block)] { block(); });
    }

  private:
    Locked<int> activeOperations{0};
};

} // namespace tarnivo

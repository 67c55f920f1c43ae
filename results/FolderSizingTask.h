#pragma once

#include "core/OperationQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tarnivo {

// A folder-sizing pass or selection-size computation running on a thread of its owner's
// FolderSizingQueues, cancelled cooperatively: its body polls isCancelled() between folders and between
// the items of a walk.
class FolderSizingTask : public std::enable_shared_from_this<FolderSizingTask> {
  public:
    // userInitiated: someone waits for the answer (a size sort, a selection); utility: sizes that only
    // fill in, run at background priority so that they give way to the rest of the system.
    enum class Priority { userInitiated, utility };
    void cancel();
    bool isCancelled() const { return cancelled.load(); }
    // Waits `seconds` as the main queue counts time (so a test's clock moves it); cancel() wakes it.
    void sleep(double seconds);

    // The bytes of the regular files below a folder, hidden items left out, symbolic links never
    // followed and other file systems never entered; the sum so far once cancelled. A folder that
    // cannot be read holds 0 bytes.
    std::uint64_t calculateFolderSize(const std::string& folder) const;

    static std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

  private:
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t sleeps = 0;
    std::uint64_t wakes = 0;
};

// The threads its owner sizes folders on ("FolderSizing", and "FolderSizingBg" at background priority,
// which a thread keeps once given); going, it waits for the tasks it started.
class FolderSizingQueues {
  public:
    // Starts `body` at that priority; the handle cancels it.
    std::shared_ptr<FolderSizingTask> start(FolderSizingTask::Priority priority,
                                            std::function<void(FolderSizingTask&)> body);

  private:
    // A size sort and a selection may wait for answers at the same time.
    OperationQueue userInitiated{2, "FolderSizing"};
    OperationQueue utility{1, "FolderSizingBg"};
};

} // namespace tarnivo

#pragma once

#include "content/CopyContentsImportsResult.h"
#include "core/ActivityController.h"
#include "core/OperationQueue.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tarnivo {

// Copy Contents: one file's text (or picture) from the extraction service onto the clipboard, off the
// main thread, shown as an Activity item while it runs. Copies may overlap; the clipboard always ends
// with the last one asked for, whichever answers first.
class CopyContents {
  public:
    using Progress = std::function<void(float percentage)>;
    struct Environment {
        // Asks the extraction service; calls `result` exactly once, on any thread.
        std::function<void(const std::filesystem::path& file, bool useOCR, Progress progress,
                           std::function<void(const CopyContentsImportsResult&)> result)>
            request;
        // Replaces the clipboard's contents with the result's text and picture (nothing: emptied).
        // Main thread.
        std::function<void(const CopyContentsImportsResult&)> writeClipboard;
        std::shared_ptr<ActivityController> activities = ActivityController::shared();
    };

    explicit CopyContents(Environment environment);
    ~CopyContents();

    // Main thread; returns at once.
    void copy(const std::filesystem::path& file, bool useOCR);
    // "Copying contents of \"name\"...".
    static std::string activityTitle(const std::filesystem::path& file);
    // Waits for the copies started so far (tests).
    void waitForCopies();

  private:
    Environment environment;
    std::shared_ptr<std::atomic<std::uint64_t>> lastAsked = std::make_shared<std::atomic<std::uint64_t>>(0);
    OperationQueue queue{4, "CopyContents"};
};

} // namespace tarnivo

#pragma once

#include "core/SerialQueue.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// The folders open in the file manager's windows, as last reported, front window first. Each
// activation of the application asks again in the background, unless a request is still waiting or
// running; an answer that is empty or unchanged leaves everything as it was. A new list is stored and
// "FinderOpenWindowsChangedNotification" (object: this) posted on the main queue, so listeners read the
// new values there.
class FinderSelection {
  public:
    static constexpr const char* openWindowsChangedNotification = "FinderOpenWindowsChangedNotification";

    // The folders of the open windows, or none when the file manager could not be asked (logged by the
    // source). Blocks; runs on the watch's own queue.
    using Source = std::function<std::optional<std::vector<std::string>>()>;

    explicit FinderSelection(Source source = {});
    ~FinderSelection();

    // The one watch of the program; the launch gives it its source.
    static FinderSelection& shared();
    void setSource(Source source);

    // Main thread.
    void applicationDidBecomeActive();
    const std::vector<std::string>& allOpenWindowURLs() const { return allOpenWindowURLs_; }
    const std::optional<std::string>& frontmostWindowURL() const { return frontmostWindowURL_; }

    // Waits for the request in progress (tests).
    void waitForRefresh() { queue.waitUntilAllOperationsAreFinished(); }

  private:
    Source source;                               // set on the main thread, read on the queue after
    std::vector<std::string> lastReported;       // the queue's own copy, to tell a change
    std::vector<std::string> allOpenWindowURLs_; // main thread
    std::optional<std::string> frontmostWindowURL_;
    SerialQueue queue;
};

} // namespace tarnivo

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/fsevents/FSEventsWatcher.h"

namespace tarnivo {

class LiveDirectoryWatcherDelegate {
  public:
    virtual ~LiveDirectoryWatcherDelegate() = default;
    virtual void liveDirectoryDidChange() = 0;
};

// Keeps the one folder a window lists under watch, and tells the window, on the main thread, when
// what lies in it changed (1.5 s after the first change of a batch).
class LiveDirectoryWatcher final : public FSEventsWatcherProtocol,
                                   public std::enable_shared_from_this<LiveDirectoryWatcher> {
  public:
    static constexpr double latency = 1.5;

    std::weak_ptr<LiveDirectoryWatcherDelegate> delegate;

    // Watches `url` instead of the folder before; the same folder again changes nothing, none stops.
    void watch(const std::optional<std::string>& url);
    void stop();
    const std::optional<std::string>& watchedURL() const { return _watchedURL; }

    void didChange() override;

  private:
    std::shared_ptr<FSEventsWatcher> fsWatcher;
    std::optional<std::string> _watchedURL;
};

} // namespace tarnivo

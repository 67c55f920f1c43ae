#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fsevents/InotifyTrees.h"

namespace tarnivo {

// Told, on the main thread, that something below the watched folders changed.
class FSEventsWatcherProtocol {
  public:
    virtual ~FSEventsWatcherProtocol() = default;
    virtual void didChange() = 0;
};

// Watches folder trees with inotify (InotifyTrees) on a thread of its own. Every change opens a batch
// that the main queue delivers `latency` seconds later as one didChange(); changes meanwhile join that
// batch. It says only that something changed, never what. When the kernel's queue of events
// overflows, that is a change too. The watch limit covers the folders nearest the roots, so the
// folders shown are always covered.
class FSEventsWatcher : public std::enable_shared_from_this<FSEventsWatcher> {
  public:
    struct Options {
        // The most watches this watcher takes; by default InotifyTrees::defaultLimit().
        std::optional<std::size_t> watchLimit;
        // False: the folders themselves only, for a user that shows one level of each.
        bool subfolders = true;
    };

    static std::shared_ptr<FSEventsWatcher> make(double latency);
    static std::shared_ptr<FSEventsWatcher> make(double latency, Options options);
    ~FSEventsWatcher();
    FSEventsWatcher(const FSEventsWatcher&) = delete;
    FSEventsWatcher& operator=(const FSEventsWatcher&) = delete;

    // Set on the main thread before the paths; held weakly.
    void setDelegate(std::weak_ptr<FSEventsWatcherProtocol> delegate);
    // Watches these folder trees from now on, in place of any earlier ones. Nothing after stop().
    void setPaths(std::vector<std::string> paths);
    // Ends the watching for good: the thread has ended when it returns, and a batch already on the
    // main queue calls nobody.
    void stop();

    double latency() const { return _latency; }
    // The inotify events read so far, and the folders under watch (for logs and tests).
    std::uint64_t eventsRead() const { return coverage.eventsRead.load(); }
    std::size_t watchCount() const { return coverage.watchCount.load(); }
    // False once a folder of the trees was left unwatched (the watch limit, or a folder that
    // could not be watched).
    bool coversWholeTrees() const { return coverage.coversWholeTrees.load(); }

  private:
    FSEventsWatcher(double latency, Options options);

    void endRun();
    void threadBody(std::vector<std::string> paths, WatchWait& wait);
    void changed();

    const double _latency;
    const std::size_t limit;
    const bool subfolders;
    std::weak_ptr<FSEventsWatcherProtocol> delegate;
    std::atomic<bool> keepRunning{true};
    std::atomic<bool> runEnding{false};
    std::atomic<bool> batchOpen{false};
    TreeWatchCoverage coverage;
    std::thread thread;
    std::unique_ptr<WatchWait> wait;
};

} // namespace tarnivo

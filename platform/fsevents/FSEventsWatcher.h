#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnivo {

// Told, on the main thread, that something below the watched folders changed.
class FSEventsWatcherProtocol {
  public:
    virtual ~FSEventsWatcherProtocol() = default;
    virtual void didChange() = 0;
};

// Watches folder trees with inotify on a thread of its own (epoll over the inotify descriptor and
// an eventfd that stops it). Every change opens a batch that the main queue delivers `latency`
// seconds later as one didChange(); changes meanwhile join that batch. It says only that something
// changed, never what. When the kernel's queue of events overflows, that is a change too, and the
// trees are walked again for the folders made meanwhile.
//
// Every folder of a tree needs a watch of its own, and inotify caps the watches of a user. A
// watcher takes at most its watch limit, folders nearest the roots first, so the folders shown
// are always covered; deeper folders beyond the limit are left unwatched and the watcher logs it
// once.
class FSEventsWatcher : public std::enable_shared_from_this<FSEventsWatcher> {
  public:
    struct Options {
        // The most watches this watcher takes; by default a quarter of the per-user limit, so one
        // watched tree never takes what the desktop's own programs need.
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
    std::uint64_t eventsRead() const { return _eventsRead.load(); }
    std::size_t watchCount() const { return _watchCount.load(); }
    // False once a folder of the trees was left unwatched (the watch limit, or a folder that
    // could not be watched).
    bool coversWholeTrees() const { return _coversWholeTrees.load(); }

    // /proc/sys/fs/inotify/max_user_watches; 8192, the kernel's old default, when unreadable.
    static std::size_t userWatchLimit();

  private:
    FSEventsWatcher(double latency, Options options);

    void endRun();
    void threadBody(std::vector<std::string> paths, int stopFd);
    void changed();

    const double _latency;
    const std::size_t limit;
    const bool subfolders;
    std::weak_ptr<FSEventsWatcherProtocol> delegate;
    std::atomic<bool> keepRunning{true};
    std::atomic<bool> runEnding{false};
    std::atomic<bool> batchOpen{false};
    std::atomic<std::uint64_t> _eventsRead{0};
    std::atomic<std::size_t> _watchCount{0};
    std::atomic<bool> _coversWholeTrees{true};
    std::atomic<bool> limitLogged{false};
    std::thread thread;
    int stopFd = -1;
};

} // namespace tarnivo

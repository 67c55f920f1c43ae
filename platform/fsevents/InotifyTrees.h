#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

// What the watches of a watcher have covered, kept across its runs (for logs and tests).
struct TreeWatchCoverage {
    std::atomic<std::uint64_t> eventsRead{0};
    std::atomic<std::size_t> watchCount{0};
    // False once a folder of the trees was left unwatched (the limit, or a folder that could not be
    // watched).
    std::atomic<bool> coversWholeTrees{true};
    std::atomic<bool> limitLogged{false};
    std::atomic<bool> overflowLogged{false};
};

// Lets the owner of a watching thread stop it: the thread waits in wait() for its descriptors, and
// stop() ends the wait at once, whatever the thread is waiting for.
class WatchWait {
  public:
    // Made on the owner's thread; valid() is false (errno tells why) when the kernel gave no
    // eventfd or epoll instance.
    WatchWait();
    ~WatchWait();
    WatchWait(const WatchWait&) = delete;
    WatchWait& operator=(const WatchWait&) = delete;

    bool valid() const { return stopFd >= 0 && epollFd >= 0; }
    // The watching thread's side: waits for `fd`.
    void add(int fd);
    // False once stop() was called (or waiting failed); true when a descriptor is readable.
    bool wait();
    // The owner's side.
    void stop();

  private:
    int stopFd = -1;
    int epollFd = -1;
};

// Recursive inotify watches over folder trees on the watching thread. Every folder needs a watch of
// its own and inotify caps the watches of a user: at most `limit` watches are taken, folders nearest
// the roots first, and reaching the limit is logged once per coverage. Folders made, moved in, moved
// or moved out after the start are followed; when the kernel's queue overflows, the trees are walked
// again for the folders made meanwhile. Changes the program noted as its own (OwnChanges) are left out.
class InotifyTrees {
  public:
    struct Options {
        std::size_t limit = 1;
        // False: the root folders themselves only.
        bool subfolders = true;
    };

    // A quarter of the per-user limit, so one watcher never takes what the desktop's own programs need.
    static std::size_t defaultLimit();
    // /proc/sys/fs/inotify/max_user_watches; 8192, the kernel's old default, when unreadable.
    static std::size_t userWatchLimit();

    // Made on the watching thread. fd() is negative (errno tells why) without an inotify instance.
    // `ending` set by the owner ends a walk at its next folder.
    InotifyTrees(std::vector<std::string> roots, Options options, TreeWatchCoverage& coverage,
                 const std::atomic<bool>& ending);
    ~InotifyTrees();
    InotifyTrees(const InotifyTrees&) = delete;
    InotifyTrees& operator=(const InotifyTrees&) = delete;

    int fd() const { return inotifyFd; }
    // Watches the roots' trees; false when not one root folder could be watched.
    bool watchRoots();
    // Reads every queued event and hands `changed` the path of each change, or null for changes that
    // cannot be named (in a folder no longer known, or lost in an overflow of the queue).
    void readEvents(const std::function<void(const std::string* path)>& changed);

  private:
    class Watches;

    void add(const std::string& folder);

    const std::vector<std::string> roots;
    const Options options;
    TreeWatchCoverage& coverage;
    const std::atomic<bool>& ending;
    int inotifyFd = -1;
    std::unique_ptr<Watches> watches;
};

} // namespace tarnivo

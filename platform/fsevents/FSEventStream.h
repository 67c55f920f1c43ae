#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fsevents/InotifyTrees.h"

namespace tarnivo {

// Reports which paths change, in batches, on a thread of its own. When the process may watch whole
// file systems (fanotify needs CAP_SYS_ADMIN), every change on the file systems of `fileSystems` is
// reported, except those this process makes. Otherwise the folder trees of `trees` are watched with
// inotify (InotifyTrees: within the watch limit, the program's noted changes left out; other changes
// of this process cannot be told apart there).
//
// The first change of a batch opens it; the main queue delivers the batch `latency` seconds later, its
// paths in the order read, duplicates included. Made and used on the main thread.
class FSEventStream : public std::enable_shared_from_this<FSEventStream> {
  public:
    enum class Error { streamCreationFailed, startStreamFailed };
    enum class Form { fileSystems, trees };

    struct Sources {
        std::vector<std::string> fileSystems;
        std::vector<std::string> trees;
        // False: the trees even when the file systems could be watched.
        bool fileSystemsAllowed = true;
        std::optional<std::size_t> watchLimit; // none: InotifyTrees::defaultLimit()
    };
    using Batch = std::function<void(std::vector<std::string> paths)>;
    using Started = std::function<void(std::optional<Error> failure)>;

    static std::shared_ptr<FSEventStream> make(Sources sources, double latency = 1.0);
    ~FSEventStream();
    FSEventStream(const FSEventStream&) = delete;
    FSEventStream& operator=(const FSEventStream&) = delete;

    // Starts the thread, which makes the stream and starts it: `started` runs on the main queue with
    // the outcome, then `batch` with every batch. After a failure the thread has ended. Once only.
    void open(Batch batch, Started started);
    // Pausing: while stopped, changes are dropped and a batch not yet delivered is dropped too.
    void stop();
    void start();
    bool isStopped() const { return stopped.load(); }
    // Ends the stream: when it returns the thread has ended, and nothing is delivered any more.
    void invalidate();

    // The form chosen, once started.
    std::optional<Form> form() const;
    // The events read and handed on so far, for tests.
    std::uint64_t eventsRead() const { return eventsHandled.load(); }

  private:
    FSEventStream(Sources sources, double latency);

    void threadBody(WatchWait& wait);
    bool runFileSystems(WatchWait& wait);
    std::optional<Error> runTrees(WatchWait& wait);
    void report(std::optional<Error> failure);
    void changed(std::vector<std::string> paths);
    void handedOn(std::vector<std::string> paths);
    void deliver();

    const Sources sources;
    const double latency;
    Batch batch;
    Started started;
    std::atomic<bool> stopped{false};
    std::atomic<bool> ending{false};
    std::atomic<int> chosenForm{-1};
    TreeWatchCoverage coverage;
    std::atomic<std::uint64_t> eventsHandled{0};
    std::mutex pendingLock;
    std::vector<std::string> pending;
    bool batchOpen = false;
    std::unique_ptr<WatchWait> wait;
    std::thread thread;
};

} // namespace tarnivo

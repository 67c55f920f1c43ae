/*
 * Turns inotify events read on a watching thread into delayed didChange() calls on the main queue.
 * setPaths() ends the earlier run, makes a new WatchWait and starts threadBody(), which reads
 * events through an InotifyTrees of its own and calls changed(). Both threads work on the atomics,
 * the coverage counts and the WatchWait; the delegate is called on the main queue.
 */
#include "platform/fsevents/FSEventsWatcher.h"

#include <pthread.h>

#include <cerrno>
#include <functional>

#include "core/Logger.h"
#include "core/MainQueue.h"
#include "platform/fs/FSErrors.h"

namespace tarnivo {

std::shared_ptr<FSEventsWatcher> FSEventsWatcher::make(double latency) { return make(latency, Options()); }

std::shared_ptr<FSEventsWatcher> FSEventsWatcher::make(double latency, Options options)
{
    return std::shared_ptr<FSEventsWatcher>(new FSEventsWatcher(latency, options));
}

FSEventsWatcher::FSEventsWatcher(double latency, Options options)
    : _latency(latency), limit(options.watchLimit.value_or(InotifyTrees::defaultLimit())),
      subfolders(options.subfolders)
{
}

FSEventsWatcher::~FSEventsWatcher() { stop(); }

void FSEventsWatcher::setDelegate(std::weak_ptr<FSEventsWatcherProtocol> newDelegate)
{
    delegate = std::move(newDelegate);
}

void FSEventsWatcher::setPaths(std::vector<std::string> paths)
{
    if (!keepRunning.load())
        return;
    // The old thread holds a reference to *wait, so it is joined before wait is replaced.
    endRun();
    wait = std::make_unique<WatchWait>();
    if (!wait->valid()) {
        Logger::shared().log("File-system events: no eventfd or epoll (" + errnoName(errno) +
                             "); changes are not reported");
        coverage.coversWholeTrees = false;
        return;
    }
    thread = std::thread(&FSEventsWatcher::threadBody, this, std::move(paths), std::ref(*wait));
}

void FSEventsWatcher::stop()
{
    keepRunning = false;
    endRun();
}

void FSEventsWatcher::endRun()
{
    if (thread.joinable()) {
        // A walk of a large tree stops at its next folder, so the join never waits for all of it.
        runEnding = true;
        // Both signals are needed: runEnding ends a folder walk, which does not look at the
        // descriptor, and this ends the wait, which does not look at runEnding.
        wait->stop();
        thread.join();
        runEnding = false;
        // The ended run's watches went with its inotify instance; until the next run has its own, the
        // count must not stand for them.
        coverage.watchCount = 0;
    }
    wait.reset();
}

void FSEventsWatcher::changed()
{
    // With a latency of 1 second, changes at 0.0, 0.3 and 0.9 give one call at 1.0; a change at
    // 1.1 opens the next batch.
    if (batchOpen.exchange(true))
        return;
    MainQueue::postAfter(_latency, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        // Cleared before the delegate is told, so a change arriving during didChange() opens a new
        // batch and is not lost.
        self->batchOpen = false;
        if (!self->keepRunning.load())
            return;
        if (auto told = self->delegate.lock())
            told->didChange();
    });
}

void FSEventsWatcher::threadBody(std::vector<std::string> paths, WatchWait& stopped)
{
    pthread_setname_np(pthread_self(), "FSEventsWatcher");
    InotifyTrees trees(std::move(paths), {.limit = limit, .subfolders = subfolders}, coverage, runEnding);
    if (trees.fd() < 0) {
        Logger::shared().log("File-system events: no inotify instance (" + errnoName(errno) +
                             "); changes are not reported");
        coverage.coversWholeTrees = false;
        return;
    }
    stopped.add(trees.fd());
    trees.watchRoots();
    while (stopped.wait()) {
        // Stays false when the events were only the program's own changes or ended watches.
        bool relevant = false;
        trees.readEvents([&](const std::string*) { relevant = true; });
        if (relevant)
            changed();
    }
}

} // namespace tarnivo

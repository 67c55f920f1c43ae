/*
 * Each refresh crosses threads: the main thread queues a request, the serial queue calls the
 * source and compares its answer, and the main queue stores the new list before it posts the
 * notification.
 */
#include "platform/filemanager/FinderSelection.h"

#include "core/MainQueue.h"
#include "core/NotificationCenter.h"

namespace tarnivo {

FinderSelection::FinderSelection(Source source_) : source(std::move(source_)) {}

FinderSelection::~FinderSelection()
{
    queue.waitUntilAllOperationsAreFinished();
}

FinderSelection& FinderSelection::shared()
{
    static FinderSelection* instance = new FinderSelection; // lives for the whole process
    return *instance;
}

void FinderSelection::setSource(Source source_)
{
    // The queue reads the source without a lock, so it is replaced only after waiting requests
    // have run.
    queue.waitUntilAllOperationsAreFinished();
    source = std::move(source_);
}

void FinderSelection::applicationDidBecomeActive()
{
    // Asking may wait for the file manager: activations meanwhile add nothing.
    if (!source || queue.operationCount() > 0)
        return;
    queue.addOperation([this] {
        auto paths = source();
        if (!paths || paths->empty() || *paths == lastReported)
            return;
        lastReported = *paths;
        MainQueue::post([this, paths = std::move(*paths)]() mutable {
            // Copied before the move below empties the list.
            frontmostWindowURL_ = paths.front();
            allOpenWindowURLs_ = std::move(paths);
            NotificationCenter::defaultCenter().post(openWindowsChangedNotification, this);
        });
    });
}

} // namespace tarnivo

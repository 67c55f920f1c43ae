/*
 * Runs the life cycle of a query and hands its results to an observer. Results enter through
 * deliverResults, are posted to the main queue, and are applied there unless the query has stopped
 * or updates are held back. mutex_ guards the state and is released before the backend or the
 * observer is called, while backendMutex_ keeps backend start and stop calls from overlapping.
 */
#include "platform/metadata/MetadataQuery.h"

#include "core/MainQueue.h"

namespace tarnivo {

void MetadataQuery::setPredicate(MetadataPredicate predicate)
{
    std::lock_guard lock(mutex_);
    predicate_ = std::move(predicate);
}

void MetadataQuery::setSearchScopes(std::vector<std::string> folders)
{
    std::lock_guard lock(mutex_);
    scopes_ = std::move(folders);
}

void MetadataQuery::setObserver(Observer observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::make_shared<Observer>(std::move(observer));
}

bool MetadataQuery::startQuery()
{
    MetadataPredicate predicate;
    std::vector<std::string> scopes;
    {
        std::lock_guard lock(mutex_);
        // started_ is not reset on stop, so a stopped query cannot be started again.
        if (started_ || !predicate_)
            return false;
        started_ = true;
        gathering_ = true;
        // The backend works from copies, so later setter calls do not affect a running search.
        predicate = *predicate_;
        scopes = scopes_;
    }
    std::lock_guard backend(backendMutex_);
    startGathering(predicate, scopes);
    return true;
}

void MetadataQuery::stopQuery()
{
    {
        std::lock_guard lock(mutex_);
        if (!started_ || stopped_)
            return;
        stopped_ = true;
        gathering_ = false;
        // Held-back results are dropped, but results already applied stay readable.
        pending_.reset();
    }
    std::lock_guard backend(backendMutex_);
    stopGathering();
}

bool MetadataQuery::isStarted() const
{
    std::lock_guard lock(mutex_);
    return started_;
}

bool MetadataQuery::isStopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool MetadataQuery::isGathering() const
{
    std::lock_guard lock(mutex_);
    return gathering_;
}

void MetadataQuery::disableUpdates()
{
    std::lock_guard lock(mutex_);
    updatesDisabled_ = true;
}

void MetadataQuery::enableUpdates()
{
    std::optional<Results> pending;
    {
        std::lock_guard lock(mutex_);
        updatesDisabled_ = false;
        pending.swap(pending_);
    }
    if (pending) {
        // Posted rather than applied here: the caller is often in the middle of reading results.
        std::weak_ptr<MetadataQuery> weak = weak_from_this();
        // If updates are disabled again before this runs, apply() simply puts the results back
        // into pending_.
        MainQueue::post([weak, results = std::move(*pending)]() mutable {
            if (auto self = weak.lock())
                self->apply(std::move(results));
        });
    }
}

std::size_t MetadataQuery::resultCount() const
{
    std::lock_guard lock(mutex_);
    return results_.size();
}

std::shared_ptr<const MetadataItem> MetadataQuery::result(std::size_t index) const
{
    std::lock_guard lock(mutex_);
    return index < results_.size() ? results_[index] : nullptr;
}

void MetadataQuery::deliverResults(Results results)
{
    // The weak pointer lets the query be destroyed while a delivery is queued; the results are
    // then discarded. It requires the query to be owned by a shared_ptr, as otherwise lock()
    // yields nothing.
    std::weak_ptr<MetadataQuery> weak = weak_from_this();
    MainQueue::post([weak, results = std::move(results)]() mutable {
        if (auto self = weak.lock())
            self->apply(std::move(results));
    });
}

void MetadataQuery::apply(Results results)
{
    Notification notification;
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        if (updatesDisabled_) {
            // Only the newest held-back set is kept. delivered_ stays unset, so a first set held
            // back here is still announced as didFinishGathering once applied.
            pending_ = std::move(results);
            return;
        }
        results_ = std::move(results);
        notification = delivered_ ? Notification::didUpdate : Notification::didFinishGathering;
        delivered_ = true;
        gathering_ = false;
    }
    notify(notification);
}

void MetadataQuery::notify(Notification notification)
{
    std::shared_ptr<Observer> observer;
    {
        std::lock_guard lock(mutex_);
        // Holding a shared copy keeps the callback alive if setObserver replaces it during the
        // call, and calling it unlocked lets it read results.
        observer = observer_;
    }
    if (observer && *observer)
        (*observer)(notification);
}

} // namespace tarnivo

#pragma once

#include "platform/metadata/MetadataItem.h"
#include "platform/metadata/MetadataPredicate.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// A live query against the metadata index. It gathers the items that match its predicate, posts
// didFinishGathering, and then keeps its results current, posting didUpdate after each change.
// Notifications arrive on the main queue. Results may be read from any thread; while updates are
// disabled they do not change, and changes that came meanwhile are applied (and posted) when updates
// are enabled again.
class MetadataQuery : public std::enable_shared_from_this<MetadataQuery> {
  public:
    enum class Notification { didFinishGathering, didUpdate };
    using Observer = std::function<void(Notification)>;

    virtual ~MetadataQuery() = default;
    MetadataQuery(const MetadataQuery&) = delete;
    MetadataQuery& operator=(const MetadataQuery&) = delete;

    // Set before startQuery().
    void setPredicate(MetadataPredicate predicate);
    // Folder paths the items must lie in; empty (the default) is the whole computer.
    void setSearchScopes(std::vector<std::string> folders);
    // Called on the main queue; the query holds it until it is destroyed.
    void setObserver(Observer observer);

    // Starts gathering. False when no predicate was set or the query was started before.
    bool startQuery();
    // Ends gathering and live updates; the results stay. Later changes are not posted.
    void stopQuery();
    bool isStarted() const;
    bool isStopped() const;
    bool isGathering() const;

    void disableUpdates();
    void enableUpdates();

    std::size_t resultCount() const;
    // The item at index, or nullptr past the end.
    std::shared_ptr<const MetadataItem> result(std::size_t index) const;

    using Results = std::vector<std::shared_ptr<const MetadataItem>>;

  protected:
    MetadataQuery() = default;

    // The backend starts looking; it reports every complete result list through deliverResults().
    virtual void startGathering(const MetadataPredicate& predicate,
                                const std::vector<std::string>& scopes) = 0;
    // The backend stops looking; called once, after startGathering().
    virtual void stopGathering() = 0;

    // From any thread: the latest complete results. The first call ends gathering.
    void deliverResults(Results results);

  private:
    void apply(Results results);
    void notify(Notification notification);

    mutable std::mutex mutex_;
    // Held around the backend's start and stop.
    std::mutex backendMutex_;
    std::optional<MetadataPredicate> predicate_;
    std::vector<std::string> scopes_;
    std::shared_ptr<Observer> observer_;
    Results results_;
    std::optional<Results> pending_;
    bool started_ = false;
    bool stopped_ = false;
    bool gathering_ = false;
    bool delivered_ = false;
    bool updatesDisabled_ = false;
};

} // namespace tarnivo

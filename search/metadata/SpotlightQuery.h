#pragma once

#include "core/Blocker.h"
#include "protocol/SearchResult.h"
#include "protocol/SearchResultSupplier.h"

#include "core/Clock.h"
#include "core/Locked.h"
#include "core/Operation.h"
#include "core/SerialQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class DefaultsStore;
struct FSUtilitiesDiskKeyCache;
class MetadataIndex;
class MetadataItem;
class MetadataQuery;
class SearchDataSourceDelegate;

// What a metadata query reads; tests give their own.
struct SpotlightQueryEnvironment {
    std::shared_ptr<MetadataIndex> index;    // null: MetadataIndex::shared()
    std::shared_ptr<const Clock> clock = Clock::shared(); // must be the main queue's clock
    const DefaultsStore* defaults = nullptr; // null: DefaultsStore::standard()
};

// One query against the metadata index for one engine. perform() blocks the engine's thread until the
// query stops: by stop() (the engine's own stop), by the watchdog once results have gone quiet, or at
// once when the query text cannot be parsed or the session has no index to ask. Every pass over the index's results sends each item
// again, one at a time; the end of the query is one call without a result.
class SpotlightQuery : public std::enable_shared_from_this<SpotlightQuery> {
  public:
    using Handler = std::function<void(std::optional<SearchResult>)>;

    using Environment = SpotlightQueryEnvironment;

    static constexpr double watchdogInterval = 2.5;
    // Quiet time after the latest pass that ends the query.
    static constexpr double quietSeconds = 2;
    // The longest a pass may run, and the longest the index may take to begin answering.
    static constexpr double longestWaitSeconds = 60;

    static std::shared_ptr<SpotlightQuery> create(Environment environment = {});
    ~SpotlightQuery();
    SpotlightQuery(const SpotlightQuery&) = delete;
    SpotlightQuery& operator=(const SpotlightQuery&) = delete;

    // Runs the query and returns once it has stopped. Called once per object, never on the main thread.
    // scopes: folders the results must lie in (empty: the whole computer). errorDelegate (may be null)
    // hears searchInvalidQuery() when the text is not a predicate, and holds passes back while it is
    // backlogged.
    void perform(const std::string& query, std::vector<std::string> scopes, SearchResultSupplier supplier,
                 bool searchResultMatchUsingContent, SearchDataSourceDelegate* errorDelegate,
                 Handler handler);
    // Ends the query; acts on its first call only, from any thread. The handler hears the end signal
    // (no result) on the calling thread and nothing after it.
    void stop();
    bool isStopped() const { return stopped.load(); }
    // Returns when no conversion pass runs or waits; never call it from a handler.
    void waitUntilPassesFinished() { consumeQueue.waitUntilAllOperationsAreFinished(); }

  private:
    struct Times {
        Clock::Uptime lastConsumeStartTime;
        Clock::Uptime lastConsumeFinishTime;
        Clock::Uptime lastQueryStartTime;
    };

    explicit SpotlightQuery(Environment environment);

    void startWatchdog();
    void armWatchdogLocked(std::shared_ptr<Operation>& op);
    void watchdogFired();
    void queryNotified(bool didFinishGathering);
    void consume();
    std::optional<SearchResult> resultFor(const MetadataItem& item, bool tagsVisible,
                                          FSUtilitiesDiskKeyCache& diskKeys) const;

    std::shared_ptr<const Clock> clock;
    const DefaultsStore* defaults;
    std::shared_ptr<MetadataIndex> index;
    std::shared_ptr<MetadataQuery> metadataSearch;
    Blocker block;
    // Guards the handler and its calls, so that the end signal is always the last call.
    std::recursive_mutex handlerMutex;
    Handler handler;
    SearchDataSourceDelegate* delegate = nullptr; // the performing engine's, until the query stops
    Locked<std::shared_ptr<Operation>> timer;
    Locked<std::shared_ptr<Operation>> waitingPass;
    std::atomic<SearchResultSupplier> supplier{SearchResultSupplier::spotlight};
    std::atomic<bool> searchResultMatchUsingContent{false};
    Locked<Times> times;
    std::atomic<bool> stopped{false};
    // Last, so that it is destroyed first: a running pass still uses the fields above.
    SerialQueue consumeQueue{"SpotlightQuery"};
};

} // namespace tarnivo

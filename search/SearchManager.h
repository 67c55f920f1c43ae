#pragma once

#include "core/ActivityItemCancelProtocol.h"
#include "core/Clock.h"
#include "core/DelayTimer.h"
#include "core/LatestReport.h"
#include "core/Locked.h"
#include "core/OperationQueue.h"
#include "core/SerialQueue.h"
#include "platform/fs/FSUtilities.h"
#include "protocol/SearchDataSource.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchEngineRegistry.h"
#include "protocol/SearchResult.h"
#include "query/SearchQuery.h"
#include "search/IgnoreItems.h"
#include "search/PathChecksumSet.h"
#include "search/SearchManagerDelegate.h"
#include "search/SearchManagerProgress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <unordered_set>
#include <vector>

namespace tarnivo {

// Runs one search for one owner: picks the engines for the query, runs them in parallel, filters and
// de-duplicates what they report on two serial queues, and tells the owner about accepted results,
// progress and completion on the main queue. Made with create(); the owner keeps it alive for as long as
// it wants the search.
class SearchManager final : public SearchDataSourceDelegate,
                            public ActivityItemCancelProtocol,
                            public std::enable_shared_from_this<SearchManager> {
  public:
    using Progress = SearchManagerProgress;

    // What a manager is made with beyond the query; tests give their own engines, defaults and clock.
    struct Environment {
        std::optional<SearchEngines> engines; // absent: the registered engines
        DefaultsStore* defaults = nullptr;    // the ignore list's store; null: the standard one
        std::shared_ptr<const Clock> clock = Clock::shared();
        std::shared_ptr<FSUtilities> fsUtilities; // null: the running system's (FSUtilities::shared())
    };

    static std::shared_ptr<SearchManager> create(SearchQuery query, bool searchInsideSystemAndApps,
                                                 std::weak_ptr<SearchManagerDelegate> delegate);
    static std::shared_ptr<SearchManager> create(SearchQuery query, bool searchInsideSystemAndApps,
                                                 std::weak_ptr<SearchManagerDelegate> delegate,
                                                 Environment environment);
    ~SearchManager() override;

    // Starts the search; once, on the main thread; returns at once.
    void search();
    // Any thread, any number of times.
    void stop();
    // stop(), then tells the owner on the main queue that the search has finished.
    void userCancel();
    // The Activity window's cancel button.
    void cancel(ActivityItem& item) override;

    Progress currentProgress() const
    {
        Progress now = progress.value();
        now.numberOfItemsInQueue = itemsInQueue.load();
        return now;
    }
    bool searchInProgress() const { return searchInProgress_.load(); }
    // True when any live manager is searching.
    static bool anySearchesInProgress();

    const SearchQuery& query() const { return query_; }

    // SearchDataSourceDelegate: called by the engines from their own threads.
    bool shouldStop() const override { return shouldStop_.load(); }
    bool showHiddenItems() const override { return showHiddenItems_; }
    void supplySearchResult(SearchResult result, const SearchDataSource& fromDataSource) override;
    void supplySearchResults(std::vector<SearchResult> results,
                             const SearchDataSource& fromDataSource) override;
    void supplyIncreaseNumberOfFilesContentSearched(std::int64_t increaseNumberOfFiles) override;
    void supplySearchedDirectoriesProgress(std::int64_t numberOfDirecories) override;
    void searchingInsideFile(const std::string& name, bool inProgress, float percentageProgress) override;
    void searchInvalidQuery() override;
    void waitWhileBacklogged() override;
    std::weak_ptr<ActivityItemCancelProtocol> cancelTarget() override { return weak_from_this(); }

    // The filter's verdict on one result; commands may change it. Null commands: queryCommands.
    bool searchResultPassesFiltering(SearchResult& searchResult, SearchDataSourceDelegate* feedback,
                                     const std::vector<std::shared_ptr<Command>>* commands = nullptr);
    // One result and the folders widened from it, filtered, in that order.
    std::vector<SearchResult> expandAndFilter(SearchResult result,
                                              const std::vector<std::shared_ptr<Command>>& commands);
    // The folders of `path` (ending in "/") whose text holds one of the words, ignoring case.
    static std::vector<std::string> splitPath(const std::string& path,
                                              const std::vector<std::string>& usingWords);

    // Back-pressure limits: engines wait at this many unfiltered results ...
    static constexpr std::int64_t backlogHoldCount = 2000;
    // ... until no more than this many remain.
    static constexpr std::int64_t backlogReleaseCount = 1500;
    // How long a queued drain waits for more results before it filters what has gathered, unless this
    // many have gathered already.
    static constexpr std::chrono::milliseconds drainGatheringTime{1};
    static constexpr std::size_t drainGatheredEnough = 64;
    // Results a judging thread takes at once while many wait.
    static constexpr std::size_t maxMatchesTakenAtOnce = 8;

  private:
    // Results handed over and not yet taken by their filter queue. One drain operation at a time takes
    // everything gathered so far, so a result handed over costs no operation of its own.
    class Inbox {
      public:
        // Adds under the lock; true when no drain is queued yet and the caller must queue one.
        template <typename Fn> bool add(Fn&& addTo)
        {
            std::lock_guard guard(mutex);
            addTo(pending);
            return !std::exchange(drainQueued, true);
        }
        std::size_t size()
        {
            std::lock_guard guard(mutex);
            return pending.size();
        }
        // Moves the gathered results into batch (emptied first); false when none, and then the drain is
        // done if `endWhenEmpty`.
        bool take(std::vector<SearchResult>& batch, bool endWhenEmpty)
        {
            batch.clear();
            std::lock_guard guard(mutex);
            if (pending.empty()) {
                if (endWhenEmpty)
                    drainQueued = false;
                return false;
            }
            batch.swap(pending);
            return true;
        }

      private:
        std::mutex mutex;
        std::vector<SearchResult> pending;
        bool drainQueued = false;
    };

    SearchManager(SearchQuery query, bool searchInsideSystemAndApps,
                  std::weak_ptr<SearchManagerDelegate> delegate, Environment environment);

    static std::vector<std::shared_ptr<Command>> copies(const std::vector<std::shared_ptr<Command>>& commands);
    void runSearchBody(OperationQueue& runQueue);
    void runDataSourceOrSearch(OperationQueue& runQueue);
    void addEngineOperation(OperationQueue& runQueue, std::shared_ptr<SearchDataSource> engine);
    void addFileEngines(OperationQueue& runQueue);
    void searchDataSourceFinishedSearch(const std::shared_ptr<SearchDataSource>& forDataSource);
    void cancelSpotlight();
    void queueDrain(bool fast);
    // Both take the results out of `results`.
    void filterResults(std::vector<SearchResult>& results,
                       const std::vector<std::shared_ptr<Command>>& commands);
    void judgeOnMatchThreads(std::vector<SearchResult>& results);
    // Accepted results on their way to the owner, gathered until the main queue's next turn; those
    // judged on the match threads carry the place their result had among the engines' results.
    void handOver(std::vector<SearchResult> found, std::optional<std::uint64_t> sequence = std::nullopt);
    bool candidatePasses(SearchResult& candidate, const std::vector<std::shared_ptr<Command>>& commands);
    // The asterisk-word and minus-word commands describe the name words, so they are not applied with
    // the other commands: the name test places each asterisk word where it is found, and the expression
    // holds the minus words. Told once per search, not for every result.
    struct CommandKind {
        bool wordCommand = false;
    };
    static CommandKind commandKindOf(const Command& command);
    static std::vector<CommandKind> commandKindsOf(const std::vector<std::shared_ptr<Command>>& commands);
    CommandKind commandKindAt(const std::vector<std::shared_ptr<Command>>& list, std::size_t index) const;
    bool isWordCommandAt(const std::vector<std::shared_ptr<Command>>& list, std::size_t index) const
    {
        return commandKindAt(list, index).wordCommand;
    }
    void reportProgressIfDue();
    void countDownQueue(std::int64_t by);
    // Runs fn with the owner on the main queue, unless the owner is gone by then.
    void toOwner(std::function<void(SearchManagerDelegate&)> fn);

    std::weak_ptr<SearchManagerDelegate> delegate;
    const SearchQuery query_;
    // The volumes as the search began, for every result's location test.
    const std::shared_ptr<const VolumeModel> volumes = query_.parsed().volumes();
    std::vector<std::shared_ptr<Command>> queryCommands;
    const std::vector<CommandKind> queryCommandKinds = commandKindsOf(queryCommands);
    std::vector<std::shared_ptr<Command>> fastQueueCommands;
    std::vector<std::shared_ptr<Command>> filterQueueCommands;
    Clock::Date created;
    std::shared_ptr<const Clock> clock;
    SerialQueue filterQueue;
    SerialQueue fastQueue;
    // Verdicts that read files: results are then judged on several threads, each with command
    // copies of its own (made one at a time, used by one thread at a time, kept for the next).
    const bool matchesInParallel;
    struct MatchWork {
        struct Waiting {
            std::uint64_t sequence;
            SearchResult result;
        };
        std::deque<Waiting> waiting;
        std::uint64_t nextSequence = 0;
        std::size_t running = 0; // match operations started and not yet ended
    };
    Locked<MatchWork> matchWork;
    Locked<std::vector<std::vector<std::shared_ptr<Command>>>> idleMatchCommands;
    struct HandOvers {
        // For the main queue's next turn, batch by batch: under the lock a batch only changes hands,
        // and the main queue joins them.
        std::vector<std::vector<SearchResult>> ready;
        std::uint64_t nextInOrder = 0;   // of the results judged on the match threads
        // Slot i holds what the result of sequence nextInOrder + i gave, once judged: results judged
        // before one given earlier wait there without a search or an allocation of their own.
        std::deque<std::optional<std::vector<SearchResult>>> early;
    };
    Locked<HandOvers> handOvers;
    OperationQueue matchQueue;
    Inbox filterInbox;
    Inbox fastInbox;
    std::vector<std::shared_ptr<SearchDataSource>> commandBasedDataSources;
    std::vector<std::shared_ptr<SearchDataSource>> fileSystemSearchDataSources;
    std::shared_ptr<FSUtilities> fsUtilities;
    IgnoreItems ignoreList;
    Locked<std::vector<std::shared_ptr<SearchDataSource>>> allDataSources;
    Locked<std::vector<std::shared_ptr<SearchDataSource>>> finishedDataSources;
    Locked<Progress> progress;
    // The progress's count of results not yet filtered, kept apart from it: every result counts it up
    // and down, on the engines' threads and on every judging thread.
    std::atomic<std::int64_t> itemsInQueue{0};
    // Reports of the files being read: the searching threads make thousands a second, the owner hears
    // the latest a few times a second, and the last one before the search's end.
    struct InsideFileReport {
        std::string name;
        bool inProgress = false;
        float percentage = 0;
    };
    LatestReport<InsideFileReport> insideFileReports{
        LatestReport<InsideFileReport>::readingInterval, [owner = delegate](const InsideFileReport& report) {
            if (auto o = owner.lock())
                o->searchingInsideFile(report.name, report.inProgress, report.percentage);
        }};
    DelayTimer progressUpdateTimer;
    PathChecksumSet alreadyIncludedInDisplay;
    Locked<std::map<int, std::unordered_set<std::int64_t>>> materializedDataSourceSets;
    std::set<int> dataSourceLeaves;
    // The expression's shape, read for every result.
    bool commandUnderOr = false;
    std::set<int> commandLeaves;
    // Content matches under an OR: rows collect the summary lines of their match themselves.
    bool wantsSummaryLines = false;
    bool showHiddenItems_ = false;
    // Chosen location folders that lie in a system place, or are hidden or inside a package,
    // themselves: what the user asked to search there is not hidden as such items found in wider
    // places are.
    std::vector<std::string> chosenSystemRoots;
    std::vector<std::string> chosenHiddenRoots;
    // Read many times for every result, by every engine thread: a lock here would be contended.
    std::atomic<bool> shouldStop_{false};
    std::atomic<bool> searchInProgress_{false};
    OperationQueue launcher;

    // Engines waiting in waitWhileBacklogged() sleep here until the backlog shrinks or the search stops.
    std::mutex backlogMutex;
    std::condition_variable backlogShrank;
    std::atomic<int> backlogWaiters{0};
};

} // namespace tarnivo

/*
 * Drives one search from start to end. search() tells the owner and hands the work to the
 * launcher, where runSearchBody() picks the engines and runs them as operations of a run queue.
 * The engines report to the manager as their delegate, and the filter queues judge what they
 * found. allDataSources and finishedDataSources record what was listed and what has ended; an
 * engine is listed before it can start, so stop() either reaches it or its flag holds it back.
 * Once the engines and queues are done, a block on the main queue reports completion.
 */
#include "search/SearchManager.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/QueryStatisticsController.h"
#include "query/CommandRoles.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "protocol/MaterializedResultsSource.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace tarnivo {

namespace {

// Live managers by address; a manager leaves when it is destroyed.
struct Registry {
    Lock allInstancesLock;
    // Weak, so that being listed keeps no manager alive. The plain address is the key because the
    // destructor has nothing else left to find its entry by.
    std::map<const SearchManager*, std::weak_ptr<SearchManager>> allInstances;
};

Registry& registry()
{
    static Registry shared;
    return shared;
}

// A command without a role fails the cast and is passed over. With a command under an OR, a hit
// here turns on wantsSummaryLines.
bool holdsContentCommand(const QueryContainer& query)
{
    const auto& commands = query.commandsFoundInQuery();
    return std::any_of(commands.begin(), commands.end(), [](const auto& command) {
        const auto* withRole = dynamic_cast<const CommandWithRole*>(command.get());
        return withRole && withRole->commandRole() == CommandRole::contentSearch;
    });
}

// Decides matchesInParallel: one command that reads files is enough to have results judged on
// several threads.
bool holdsCommandReadingFiles(const QueryContainer& query)
{
    const auto& commands = query.commandsFoundInQuery();
    return std::any_of(commands.begin(), commands.end(),
                       [](const auto& command) { return command->traits().readsFiles; });
}

// Engines that a word search does not wait for: searchDataSourceFinishedSearch() leaves them out
// when it looks for running engines and stops them once the others have ended.
bool stopsEarlyInWordSearches(SearchResultSupplier supplier)
{
    return supplier == SearchResultSupplier::showAppsCmd || supplier == SearchResultSupplier::spotlight;
}

} // namespace

// Copies the commands themselves, not just the pointers, so that each queue works on objects no
// other thread is using.
std::vector<std::shared_ptr<Command>> SearchManager::copies(const std::vector<std::shared_ptr<Command>>& commands)
{
    std::vector<std::shared_ptr<Command>> out;
    out.reserve(commands.size());
    for (const auto& command : commands)
        out.push_back(command->copy());
    return out;
}

std::shared_ptr<SearchManager> SearchManager::create(SearchQuery query, bool searchInsideSystemAndApps,
                                                     std::weak_ptr<SearchManagerDelegate> delegate)
{
    return create(std::move(query), searchInsideSystemAndApps, std::move(delegate), Environment{});
}

std::shared_ptr<SearchManager> SearchManager::create(SearchQuery query, bool searchInsideSystemAndApps,
                                                     std::weak_ptr<SearchManagerDelegate> delegate,
                                                     Environment environment)
{
    // Must come before the constructor, which reads environment.engines without testing it.
    if (!environment.engines)
        environment.engines = SearchEngineRegistry::makeEngines();
    // The constructor is private, which rules out make_shared. weak_from_this() works only once
    // this shared_ptr exists, so nothing in the constructor may rely on it.
    std::shared_ptr<SearchManager> manager(new SearchManager(std::move(query), searchInsideSystemAndApps,
                                                             std::move(delegate), std::move(environment)));
    auto& shared = registry();
    shared.allInstancesLock.exclusive([&] { shared.allInstances[manager.get()] = manager; });
    return manager;
}

// Members are initialized in the order the header declares them, not in the order written here:
// query_ before queryCommands, both command copies after it, clock before the timer,
// commandUnderOr before wantsSummaryLines. Keep that when moving a declaration.
// hardware_concurrency() may return 0, hence the minimum of one thread. The shared FSUtilities is
// wrapped in a shared_ptr with an empty owner, so it is pointed to but not deleted.
SearchManager::SearchManager(SearchQuery query, bool searchInsideSystemAndApps,
                             std::weak_ptr<SearchManagerDelegate> delegate, Environment environment)
    : delegate(std::move(delegate)), query_(std::move(query)),
      queryCommands(query_.parsed().copyCommandsFoundInQuery()), fastQueueCommands(copies(queryCommands)),
      filterQueueCommands(copies(queryCommands)), created(environment.clock->now()), clock(environment.clock),
      filterQueue("SearchManager filter"), fastQueue("SearchManager fast"),
      matchesInParallel(holdsCommandReadingFiles(query_.parsed())),
      matchQueue(std::max(1, static_cast<int>(std::thread::hardware_concurrency())), "SearchManager match"),
      commandBasedDataSources(environment.engines->commandBasedDataSources),
      fileSystemSearchDataSources(environment.engines->fileSystemSearchDataSources),
      fsUtilities(environment.fsUtilities
                      ? environment.fsUtilities
                      : std::shared_ptr<FSUtilities>(std::shared_ptr<FSUtilities>(), &FSUtilities::shared())),
      ignoreList(environment.defaults ? *environment.defaults : DefaultsStore::standard()),
      progressUpdateTimer(0.25, true, clock), dataSourceLeaves(query_.parsed().dataSourceLeafIndices()),
      commandUnderOr(query_.parsed().booleanExpr().hasCommandUnderOr()),
      commandLeaves(query_.parsed().booleanExpr().commandLeafIndices()),
      wantsSummaryLines(commandUnderOr && holdsContentCommand(query_.parsed())),
      showHiddenItems_(searchInsideSystemAndApps || query_.parsed().wantsInvisibleItems()),
      launcher(1, "SearchManager launcher")
{
}

SearchManager::~SearchManager()
{
    // Filter operations refer to the manager without owning it: let the started one end first.
    filterQueue.cancelAllOperations();
    // Both queues are cancelled before either is waited for, so the second does not go on starting
    // operations while the first winds down.
    fastQueue.cancelAllOperations();
    filterQueue.waitUntilAllOperationsAreFinished();
    fastQueue.waitUntilAllOperationsAreFinished();
    matchQueue.waitUntilAllOperationsAreFinished();
    auto& shared = registry();
    // Done while the address still belongs to this manager; after the memory is freed, a new
    // manager could be registered under the same key.
    shared.allInstancesLock.exclusive([&] { shared.allInstances.erase(this); });
}

bool SearchManager::anySearchesInProgress()
{
    auto& shared = registry();
    // Only strong references are gathered under the lock, and they are released after it. If the
    // last reference to a manager were dropped inside, its destructor would enter this lock again
    // and erase from the map being walked.
    auto live = shared.allInstancesLock.exclusive([&] {
        std::vector<std::shared_ptr<SearchManager>> managers;
        for (const auto& [address, weak] : shared.allInstances)
            if (auto manager = weak.lock())
                managers.push_back(std::move(manager));
        return managers;
    });
    return std::any_of(live.begin(), live.end(), [](const auto& m) { return m->searchInProgress(); });
}

// The block holds the weak owner and not the manager, so it can still run after the manager is
// gone.
void SearchManager::toOwner(std::function<void(SearchManagerDelegate&)> fn)
{
    MainQueue::post([owner = delegate, fn = std::move(fn)] {
        if (auto o = owner.lock())
            fn(*o);
    });
}

void SearchManager::search()
{
    // In progress from the call on, not from when the body runs: its commands may first take long to start
    // (an image search loads its classifier), and the search is under way meanwhile. A search stopped
    // before it began is never in progress.
    if (!shouldStop())
        searchInProgress_ = true;
    // Called directly on the caller's thread, so the owner hears of the beginning before any
    // engine can report a result.
    if (auto owner = delegate.lock())
        owner->searchManagerIsBeginingSearches(query_);
    // The body keeps the manager alive until its completion has run on the main queue, so the manager is
    // never destroyed on one of its own queues.
    launcher.addOperation([self = shared_from_this()]() mutable {
        {
            // Without a practical limit on operations at once, an engine held in
            // waitWhileBacklogged() does not keep another from starting.
            OperationQueue runQueue(std::numeric_limits<int>::max(), "SearchManager run");
            self->runSearchBody(runQueue);
            // The engines end first because they feed the queues waited for below; in the other
            // order a queue could be found empty and then be given more results.
            runQueue.waitUntilAllOperationsAreFinished();
        }
        self->filterQueue.waitUntilAllOperationsAreFinished();
        self->fastQueue.waitUntilAllOperationsAreFinished();
        self->matchQueue.waitUntilAllOperationsAreFinished();
        // Takes the reference out of the launcher's operation, leaving the main queue block to
        // hold it. Otherwise the operation could drop the last one and destroy the manager on the
        // launcher's own thread. self is null from here on.
        auto manager = std::move(self);
        MainQueue::post([manager = std::move(manager)] {
            LogFunc("allSearchesHaveCompleted()");
            // Cleared before the owner is told, so an owner that asks from its callback finds the
            // search ended. The flush comes in between so that the last file report precedes the
            // completion.
            manager->searchInProgress_ = false;
            manager->insideFileReports.flush();
            if (auto owner = manager->delegate.lock())
                owner->searchManagerHasFinishedAllSearches(manager->query_);
        });
    });
}

// Takes one of three ways: reject a query whose command area is too long, run the data source
// commands under an OR one by one, or start all engines in parallel. Returning early leaves
// runQueue empty, and search() then goes straight on to completion.
void SearchManager::runSearchBody(OperationQueue& runQueue)
{
    for (const auto& command : queryCommands)
        command->commandsStarting();
    // Written before any engine starts, read by their results.
    if (const auto& location = query_.whereLocation())
        for (std::string root : location->locationURLs()) {
            // Trailing slashes go, but a lone "/" stays: "/Users/a//" becomes "/Users/a", while
            // "/" is not cut to an empty string. One root can enter both lists below.
            while (root.size() > 1 && root.back() == '/')
                root.pop_back();
            if (fsUtilities->isInsideOSDirectory(root))
                chosenSystemRoots.push_back(root);
            if (fsUtilities->isInvisibleOrInsidePackage(root))
                chosenHiddenRoots.push_back(root);
        }
    if (query_.parsed().commandAreaIsTooLong()) {
        searchInvalidQuery();
        return;
    }

    if (!dataSourceLeaves.empty() && query_.parsed().booleanExpr().hasCommandLeafUnderOr(dataSourceLeaves)) {
        runDataSourceOrSearch(runQueue);
        return;
    }

    // The commands' engines come from this search's own copies, so no other search shares them.
    std::vector<std::shared_ptr<SearchDataSource>> engines = commandBasedDataSources;
    // An engine already present is skipped, so one supplied by two commands runs once.
    for (const auto& command : queryCommands)
        for (auto& engine : command->suppliedDataSources())
            if (std::find(engines.begin(), engines.end(), engine) == engines.end())
                engines.push_back(std::move(engine));
    // Listed before the first is started, because an engine that ends quickly compares this list
    // with the finished ones to see whether others still run.
    allDataSources.access([&](auto& all) { all.insert(all.end(), engines.begin(), engines.end()); });
    for (const auto& engine : engines)
        addEngineOperation(runQueue, engine);

    // At this point the list holds only the command engines. If one of them names locations of its
    // own for the query, the file system engines are not added.
    bool anyPlaces = false;
    for (const auto& engine : allDataSources.value())
        anyPlaces = anyPlaces || !engine->dataSourceLocations(query_).empty();
    if (query_.parsed().isWordBasedSearch() && !anyPlaces)
        addFileEngines(runQueue);
}

void SearchManager::addEngineOperation(OperationQueue& runQueue, std::shared_ptr<SearchDataSource> engine)
{
    // The operation holds a strong reference, so the manager outlives the engine's use of it as
    // delegate. An engine skipped because of a stop is still recorded as finished.
    runQueue.addOperation([self = shared_from_this(), engine = std::move(engine)] {
        // An engine that stop() may have missed never starts once the search is stopped.
        if (!self->shouldStop())
            engine->search(self->query_, *self);
        self->searchDataSourceFinishedSearch(engine);
    });
}

void SearchManager::addFileEngines(OperationQueue& runQueue)
{
    allDataSources.access([&](auto& all) {
        all.insert(all.end(), fileSystemSearchDataSources.begin(), fileSystemSearchDataSources.end());
    });
    for (const auto& engine : fileSystemSearchDataSources)
        addEngineOperation(runQueue, engine);
}

// Runs the engines one after another on the launcher's thread and collects their results instead
// of filtering them at once. For leaves 0 and 2, sets[0] and sets[2] are both filled before any
// result is supplied.
void SearchManager::runDataSourceOrSearch(OperationQueue& runQueue)
{
    std::map<SearchResultSupplier, std::vector<SearchResult>> bySupplier;
    const auto& commands = queryCommands;
    for (int leaf : dataSourceLeaves) {
        std::unordered_set<std::int64_t> checksums;
        // The sign is tested before the cast, which would turn -1 into a huge index. A leaf
        // outside the commands still gets a set, an empty one.
        if (leaf >= 0 && static_cast<std::size_t>(leaf) < commands.size()) {
            for (const auto& engine : commands[static_cast<std::size_t>(leaf)]->suppliedDataSources()) {
                // Listed before the test, so that a stop either reaches the engine or keeps it from starting.
                allDataSources.access([&](auto& all) { all.push_back(engine); });
                if (shouldStop())
                    break;
                std::weak_ptr<SearchManager> weak = weak_from_this();
                CollectingSearchDataSourceDelegate collector(showHiddenItems_, [weak] {
                    auto manager = weak.lock();
                    return !manager || manager->shouldStop();
                });
                engine->search(query_, collector);
                searchDataSourceFinishedSearch(engine);
                for (auto& result : collector.results()) {
                    // The checksum is taken first, since the next line moves the result away.
                    checksums.insert(result.hashPath());
                    bySupplier[engine->type()].push_back(std::move(result));
                }
            }
        }
        materializedDataSourceSets.access([&](auto& sets) { sets[leaf] = std::move(checksums); });
    }
    // Supplied by supplier once every leaf has its set, so that no result is judged while a set is
    // still missing. The source object lives only for the duration of the call.
    for (auto& [supplier, results] : bySupplier)
        if (!results.empty())
            supplySearchResults(std::move(results), MaterializedResultsSource(supplier));
    if (query_.parsed().booleanExpr().needsOpenUniverse(dataSourceLeaves))
        addFileEngines(runQueue);
}

// Runs on the thread that ran the engine, and also for engines that were skipped.
void SearchManager::searchDataSourceFinishedSearch(const std::shared_ptr<SearchDataSource>& forDataSource)
{
    LogFunc(std::string(supplierName(forDataSource->type())));
    finishedDataSources.access([&](auto& finished) { finished.push_back(forDataSource); });
    // Everything is captured by value, so the block does not need the manager. The time counts
    // from the manager's creation, not the engine's start, and is cut to whole seconds: 2.9 gives
    // 2.
    MainQueue::post(
        [start = created, rawQuery = query_.parsed().baseString(), supplier = forDataSource->type(),
         seconds = std::chrono::duration_cast<std::chrono::seconds>(clock->now() - created).count()] {
            QueryStatisticsController::shared().add(start, rawQuery, static_cast<int>(supplier), seconds);
        });
    if (shouldStop())
        return;
    forDataSource->searchShouldStop();
    if (!query_.parsed().isWordBasedSearch())
        return;
    // Both lists are held together, finished first; code that needs both must lock them in this
    // order. With spotlight, A and B listed and only A finished, B counts as running. When B ends
    // it is already in the finished list, so nothing is left to wait for and spotlight is stopped.
    bool othersRunning = finishedDataSources.access([&](auto& finished) {
        return allDataSources.access([&](auto& all) {
            return std::any_of(all.begin(), all.end(), [&](const auto& engine) {
                return !stopsEarlyInWordSearches(engine->type()) &&
                       std::find(finished.begin(), finished.end(), engine) == finished.end();
            });
        });
    });
    if (!othersRunning)
        cancelSpotlight();
}

void SearchManager::cancelSpotlight()
{
    for (const auto& engine : allDataSources.value())
        if (stopsEarlyInWordSearches(engine->type()))
            engine->searchShouldStop();
}

void SearchManager::stop()
{
    searchInProgress_ = false;
    // The exchange lets exactly one caller go on, however many threads call stop() at once.
    bool wasStopped = shouldStop_.exchange(true);
    if (wasStopped)
        return;
    LogFunc("stop()");
    // Engines held back in waitWhileBacklogged() return first, so that none is still waiting when
    // asked to stop.
    {
        // The empty locked section is needed: a waiter that tested the flag just before it was set
        // has gone to sleep by the time the mutex is free, so the notification reaches it instead
        // of being lost.
        std::lock_guard guard(backlogMutex);
    }
    backlogShrank.notify_all();
    // Every engine of the search once, registry and command alike; the ones not yet listed never start.
    auto engines = allDataSources.value();
    for (const auto* registered : {&fileSystemSearchDataSources, &commandBasedDataSources})
        for (const auto& engine : *registered)
            if (std::find(engines.begin(), engines.end(), engine) == engines.end())
                engines.push_back(engine);
    for (const auto& engine : engines)
        engine->searchShouldStop();
    // Drops filter operations that have not begun. Started ones run on, and the launcher still
    // waits for them before it reports completion.
    filterQueue.cancelAllOperations();
    fastQueue.cancelAllOperations();
}

void SearchManager::cancel(ActivityItem&)
{
    userCancel();
}

// Tells the owner without waiting for the engines to wind down. The completion posted by search()
// still follows once they have, so the owner can be told twice.
void SearchManager::userCancel()
{
    stop();
    MainQueue::post([owner = delegate, query = query_] {
        if (auto o = owner.lock())
            o->searchManagerHasFinishedAllSearches(query);
    });
}

} // namespace tarnivo

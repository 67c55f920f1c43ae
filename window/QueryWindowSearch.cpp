/*
 * Turns the query field's text into a running search and its results into rows. doSearch replaces
 * the current query and its manager; the manager then reports back through the delegate methods,
 * found items gather in finalResults, and flushResults passes them to the views, prompted by new
 * items, by a repeating tick or by the end of the search. Reports of found items and of the end
 * are matched against the current query's id, so late ones from a replaced search are dropped.
 */
#include "window/QueryWindowSearch.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "query/ScriptCommand.h"
#include "search/SearchManager.h"
#include "window/QueryField.h"

namespace tarnivo {

namespace {

std::string findTitle(const QueryContainer& query)
{
    return "Find \u201c" + query.baseStringLowercase() + "\u201d";
}

class RealSearchManager final : public QueryWindowSearchManager {
  public:
    explicit RealSearchManager(std::shared_ptr<SearchManager> manager) : manager(std::move(manager)) {}
    void search() override { manager->search(); }
    void stop() override { manager->stop(); }
    void userCancel() override { manager->userCancel(); }
    bool shouldStop() const override { return manager->shouldStop(); }
    bool searchInProgress() const override { return manager->searchInProgress(); }
    SearchManagerProgress currentProgress() const override { return manager->currentProgress(); }
    const SearchDataSourceDelegate* resultsDelegate() const override { return manager.get(); }

  private:
    std::shared_ptr<SearchManager> manager;
};

} // namespace

QueryWindowSearchManagerMaker searchManagerMaker()
{
    return [](const SearchQuery& query, bool searchInsideSystemAndApps,
              std::weak_ptr<SearchManagerDelegate> delegate) -> std::shared_ptr<QueryWindowSearchManager> {
        return std::make_shared<RealSearchManager>(
            SearchManager::create(query, searchInsideSystemAndApps, std::move(delegate)));
    };
}

std::shared_ptr<QueryWindowSearch> QueryWindowSearch::create(std::weak_ptr<QueryWindowSearchViews> views,
                                                             Environment environment)
{
    return std::shared_ptr<QueryWindowSearch>(new QueryWindowSearch(std::move(views), std::move(environment)));
}

// finalResults takes its clock from the member, because the parameter is already moved from by
// then. This needs environment declared before finalResults.
QueryWindowSearch::QueryWindowSearch(std::weak_ptr<QueryWindowSearchViews> views, Environment environment)
    : views(std::move(views)), environment(std::move(environment)), finalResults(this->environment.clock)
{
}

DefaultsStore& QueryWindowSearch::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

bool QueryWindowSearch::isCurrent(const SearchQuery& query) const
{
    const auto current = currentSearch_.value();
    return current && current->id() == query.id();
}

std::optional<Uuid> QueryWindowSearch::currentSearchManagerIdentity() const
{
    // Every manager is made for the query then current.
    if (!currentSearchManager)
        return std::nullopt;
    return currentSearch_.value()->id();
}

void QueryWindowSearch::doSearch()
{
    LogFunc("");
    auto v = views.lock();
    if (disposed || !v)
        return;
    // A script acts on the user's files: only Return runs it, never a pause in typing, a new location or
    // a search made again after an action.
    if (v->parsedQuery()->findCommand<ScriptCommand>())
        return;
    // Without a location nothing has been stopped yet: an earlier search runs on and its rows
    // stay. The retry goes through doSearch again, so it takes the text and location as they are
    // by then.
    const auto location = v->locationFromPopupIndex();
    if (!location) {
        progressViewModel_->setText("Waiting for disk to become available. Search will start shortly.");
        // The retry ends with the window.
        MainQueue::postAfter(diskWaitRetrySeconds, [weak = weak_from_this()] {
            if (auto self = weak.lock())
                self->doSearch();
        });
        return;
    }
    if (currentSearchManager)
        currentSearchManager->stop();
    currentSearchManager.reset();

    // The field's parse serves the search; only the location and the sound-alike mode are bound here.
    const auto search = std::make_shared<const SearchQuery>(v->parsedQuery(), location, v->soundexOn());
    currentSearch_.access([&](auto& current) { current = search; });
    const QueryContainer& query = search->parsed();
    // Returns before the clearing below, so rows and title stay as they were, with no manager
    // running.
    if (query.isLiveDirectoryPrompt())
        return;

    // Nothing the stopped search gathered or timed reaches the new one.
    finalResults.clear();
    stopFlushTimer();
    stoppedByUser = false;

    v->clearResults();
    progressViewModel_->clearForNewSearch();
    // With a fixed style the examples stay until results are flushed, and a search that finds
    // nothing leaves them up. Otherwise the icon grid comes first, even when the setting is the
    // list; prepareResultsView then changes it.
    if (Preferences::resultsViewStyle(defaults()) == Preferences::ResultsViewStyle::automatically || !showsExamples_)
        showLargeIcons();
    // The title names the text the window shows, searched or not.
    v->setTitle(query.baseStringLowercase().empty() ? std::string() : findTitle(query));
    if (!queryProblemRanges(query, TextUnit::graphemes).empty()) {
        v->showQueryProblems();
        progressViewModel_->invalidQuery();
        return;
    }
    if (query.isEmpty())
        return;

    // Stored before search() is called, since flushResults drops what it gathered when there is no
    // manager. The delegate is weak: the window's search is not kept alive through it.
    currentSearchManager =
        environment.makeManager(*search, defaults().boolValue("searchInsideSystemAndApps"), weak_from_this());
    currentSearchManager->search();
}

void QueryWindowSearch::performSearch()
{
    auto v = views.lock();
    if (disposed || !v)
        return;
    if (const auto script = v->parsedQuery()->findCommand<ScriptCommand>()) {
        script->run(v->relevantFiles());
        return;
    }
    doSearch();
}

void QueryWindowSearch::searchManagerIsBeginingSearches(const SearchQuery& query)
{
    LogFunc("");
    auto v = views.lock();
    if (!v)
        return;
    v->searchStarted();
    progressViewModel_->searchesWillBeginNotification();
    if (!query.parsed().baseStringLowercase().empty())
        v->setTitle(findTitle(query.parsed()));
    flushTimerQuery = query.id();
    scheduleFlushTick(query.id());
}

// Each tick posts the next, 0.25 seconds later, while flushTimerQuery still holds its id. If
// search B begins while a tick of A is waiting, that tick finds B's id and posts no more, so only
// B's chain goes on.
void QueryWindowSearch::scheduleFlushTick(Uuid forQuery)
{
    MainQueue::postAfter(flushTimerSeconds, [weak = weak_from_this(), forQuery] {
        auto self = weak.lock();
        if (!self) {
            LogFunc("flush timer outlived its window");
            return;
        }
        if (self->flushTimerQuery != forQuery)
            return;
        // Delivers items that came in too early for a flush and were followed by no others.
        if (self->finalResults.isTimeToEmpty())
            self->flushResults();
        self->scheduleFlushTick(forQuery);
    });
}

void QueryWindowSearch::searchManagerFoundItems(std::vector<SearchResult> items,
                                                const SearchQuery& forQuery)
{
    if (!isCurrent(forQuery))
        return;
    finalResults.add(std::move(items));
    if (finalResults.isTimeToEmpty())
        flushResults();
}

void QueryWindowSearch::flushResults()
{
    if (!currentQuery())
        return;
    // The bucket is emptied before the checks below, so items gathered for a stopping search are
    // discarded instead of waiting for a later flush.
    auto batches = finalResults.emptyInBatches();
    if (batches.empty())
        return;
    auto v = views.lock();
    if (!v || !currentSearchManager || currentSearchManager->shouldStop())
        return;
    std::size_t count = 0;
    for (const auto& batch : batches)
        count += batch.size();
    LogFunc("New item count: " + std::to_string(count));
    const auto progress = currentSearchManager->currentProgress();
    // The view is chosen before the rows go in, and from the total returned so far, not this
    // flush's count.
    prepareResultsView(progress.numberOfResultsReturned);
    v->addResults(std::move(batches));
    progressViewModel_->searchManagerProgress(progress);
}

void QueryWindowSearch::searchManagerHasFinishedAllSearches(const SearchQuery& query)
{
    LogFunc("");
    // A stopped search reports its end after the next one began: that report leaves the new one alone.
    if (!isCurrent(query))
        return;
    // The last flush does not ask isTimeToEmpty(), as no tick is left to deliver the remainder. It
    // comes before the recheck so that the recheck covers the final rows too.
    stopFlushTimer();
    flushResults();
    if (auto v = views.lock()) {
        v->searchStopped();
        v->recheckVisibleItemsAfterSearch();
    }
    progressViewModel_->searchesSearchesHaveCompletedNotification(stoppedByUser);
}

void QueryWindowSearch::searchManagerProgress(const SearchManagerProgress& progress)
{
    progressViewModel_->searchManagerProgress(progress);
}

void QueryWindowSearch::searchingInsideFile(const std::string& name, bool inProgress, float percentageProgress)
{
    LogFunc(name);
    progressViewModel_->searchingInsideFile(name, inProgress, percentageProgress);
}

void QueryWindowSearch::searchInvalidQuery()
{
    progressViewModel_->totalErrorCount += 1;
    progressViewModel_->setShowsError(true);
    progressViewModel_->setText("Invalid Query Text");
}

void QueryWindowSearch::cancelOperation()
{
    if (currentSearchManager) {
        // Asked before userCancel(), while the answer still tells whether there was a search to
        // stop. Once set, the flag survives a second cancel with nothing running.
        stoppedByUser = stoppedByUser || currentSearchManager->searchInProgress();
        currentSearchManager->userCancel();
    }
    if (auto v = views.lock())
        v->cancelPendingRowWork();
}

void QueryWindowSearch::cancel(bool fromKeyPress, const std::function<void()>& focusQueryField)
{
    // Only key presses count: the first makes 1, the second 2, which moves the focus and starts
    // again from 0.
    if (fromKeyPress && ++stopCounter == 2) {
        if (focusQueryField)
            focusQueryField();
        stopCounter = 0;
    }
    cancelOperation();
}

void QueryWindowSearch::stopSearch()
{
    stopFlushTimer();
    cancelOperation();
}

void QueryWindowSearch::locationChanged()
{
    if (disposed)
        return;
    if (currentSearchManager)
        currentSearchManager->stop();
    currentSearchManager.reset();
    // Reports of the stopped search find no current query.
    currentSearch_.access([](auto& current) { current.reset(); });
    finalResults.clear();
    stopFlushTimer();
    if (auto v = views.lock()) {
        v->clearResults();
        // The stopped search's end report will fail isCurrent(), so the views hear of the stop
        // here.
        v->searchStopped();
    }
    progressViewModel_->clearForNewSearch();
}

void QueryWindowSearch::dispose()
{
    // Blocks doSearch, performSearch and locationChanged from now on. A waiting flush tick finds
    // no query id and ends.
    disposed = true;
    stopFlushTimer();
    if (currentSearchManager)
        currentSearchManager->stop();
}

void QueryWindowSearch::showStyle(bool examples, bool collection, bool outline)
{
    // prepareResultsView can come through here on each flush, so an unchanged style tells the
    // observers nothing. All three flags are set before the notice, so no observer sees a mix of
    // two styles.
    if (showsExamples_ == examples && showsResultsCollection_ == collection && showsResultsOutline_ == outline)
        return;
    showsExamples_ = examples;
    showsResultsCollection_ = collection;
    showsResultsOutline_ = outline;
    resultsViewObservers.notify();
}

void QueryWindowSearch::prepareResultsView(std::int64_t totalNumberOfResultsReturnedSoFar)
{
    switch (defaults().integer("resultsViewStyle")) {
    case 0: showLargeIcons(); break;
    case 1: showResultsTable(); break;
    case 2: showAutomatically(totalNumberOfResultsReturnedSoFar); break;
    default: break;
    }
}

void QueryWindowSearch::showAutomatically(std::int64_t totalNumberOfResultsReturnedSoFar)
{
    // With room for 20 icons, 20 results stay icons and 21 become a list. Without views the room
    // is 0, so a single result gives the list.
    auto v = views.lock();
    const std::int64_t fits = v ? v->visibleIconCount() : 0;
    if (totalNumberOfResultsReturnedSoFar <= fits)
        showLargeIcons();
    else
        showResultsTable();
}

void QueryWindowSearch::viewAsIconsAction()
{
    LogFunc("");
    // Stored as well as shown: prepareResultsView reads this setting at the next flush and could
    // otherwise switch back.
    defaults().set("resultsViewStyle", 0);
    showLargeIcons();
}

void QueryWindowSearch::viewAsListAction()
{
    LogFunc("");
    defaults().set("resultsViewStyle", 1);
    showResultsTable();
}

void QueryWindowSearch::viewAsAutomaticAction()
{
    LogFunc("");
    defaults().set("resultsViewStyle", 2);
    auto v = views.lock();
    showAutomatically(v ? v->displayedRowCount() : 0);
}

} // namespace tarnivo

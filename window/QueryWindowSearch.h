#pragma once

#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "protocol/SearchResultsBucket.h"
#include "query/SearchQuery.h"
#include "search/SearchManagerDelegate.h"
#include "window/ProgressViewModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class SearchDataSourceDelegate;

// The part of a search manager a window drives; the application's is SearchManager itself
// (searchManagerMaker()), tests give their own.
class QueryWindowSearchManager {
  public:
    virtual ~QueryWindowSearchManager() = default;
    virtual void search() = 0;
    virtual void stop() = 0;
    virtual void userCancel() = 0;
    virtual bool shouldStop() const = 0;
    virtual bool searchInProgress() const = 0;
    virtual SearchManagerProgress currentProgress() const = 0;
    // The delegate its engines and commands report to: what its content search shows is filed under it.
    virtual const SearchDataSourceDelegate* resultsDelegate() const { return nullptr; }
};

using QueryWindowSearchManagerMaker = std::function<std::shared_ptr<QueryWindowSearchManager>(
    const SearchQuery& query, bool searchInsideSystemAndApps, std::weak_ptr<SearchManagerDelegate> delegate)>;

// Makes real search managers.
QueryWindowSearchManagerMaker searchManagerMaker();

// What the search road asks of the rest of the window: the query field, the location pop-up and the
// results area.
class QueryWindowSearchViews {
  public:
    virtual ~QueryWindowSearchViews() = default;
    virtual std::string queryText() const = 0;
    // The parse of queryText(); the query field's own when it has one of that text.
    virtual std::shared_ptr<const QueryContainer> parsedQuery() const
    {
        return std::make_shared<const QueryContainer>(queryText());
    }
    // None while the pop-up has no selected item or its item carries no location.
    virtual std::optional<SearchLocation> locationFromPopupIndex() const = 0;
    virtual bool soundexOn() const { return false; }
    virtual void searchStarted() = 0;
    virtual void searchStopped() = 0;
    virtual void clearResults() = 0;
    // Rows for the running search's results, in order.
    virtual void addResults(SearchResultBatches results) = 0;
    // An empty title: the window's own, numbered one.
    virtual void setTitle(const std::string& title) = 0;
    // The text is not searched: the field marks what keeps it from being read as typed.
    virtual void showQueryProblems() {}
    // How many icons the grid shows at once.
    virtual std::int64_t visibleIconCount() const = 0;
    virtual std::int64_t displayedRowCount() const = 0;
    virtual void recheckVisibleItemsAfterSearch() {}
    // A cancelled search: the rows' pending work is dropped.
    virtual void cancelPendingRowWork() {}
    // The paths of the rows acted on (the selection, or the clicked row outside it).
    virtual std::vector<std::string> relevantFiles() const { return {}; }
};

// The road from a window's query text to rows: starts and stops searches, drops what belongs to an
// older query, gathers the rest and hands it on at most about every half second, chooses icons or list,
// and feeds the status line. Main thread only; made with create().
class QueryWindowSearch final : public SearchManagerDelegate, public std::enable_shared_from_this<QueryWindowSearch> {
  public:
    struct Environment {
        QueryWindowSearchManagerMaker makeManager = searchManagerMaker();
        DefaultsStore* defaults = nullptr; // null: the standard store
        std::shared_ptr<const Clock> clock = Clock::shared();
    };

    static std::shared_ptr<QueryWindowSearch> create(std::weak_ptr<QueryWindowSearchViews> views,
                                                     Environment environment);
    static std::shared_ptr<QueryWindowSearch> create(std::weak_ptr<QueryWindowSearchViews> views)
    {
        return create(std::move(views), Environment{});
    }

    std::shared_ptr<ProgressViewModel> progressViewModel() const { return progressViewModel_; }
    // Any thread: the results' sorting reads it on the model's queue.
    std::shared_ptr<const QueryContainer> currentQuery() const
    {
        const auto search = currentSearch_.value();
        return search ? search->sharedParse() : nullptr;
    }
    bool isFlushTimerRunning() const { return flushTimerQuery.has_value(); }
    // The current manager, told apart by its search query's id; none before the first search.
    std::optional<Uuid> currentSearchManagerIdentity() const;
    // What the current search's content reading is filed under; none before the first search.
    const SearchDataSourceDelegate* currentResultsDelegate() const
    {
        return currentSearchManager ? currentSearchManager->resultsDelegate() : nullptr;
    }
    // The current manager exists and reports a search in progress.
    bool isSearching() const { return currentSearchManager && currentSearchManager->searchInProgress(); }

    bool showsExamples() const { return showsExamples_; }
    bool showsResultsCollection() const { return showsResultsCollection_; }
    bool showsResultsOutline() const { return showsResultsOutline_; }
    // Told when one of the three above changed.
    ChangeObservers resultsViewObservers;

    // Searches the field's text in the pop-up's location. A text that would not be searched as typed
    // (words after the colon that no command takes, an operator without an operand) starts nothing: the
    // field marks it and the status line says it is invalid. A text naming a script neither searches nor
    // runs it.
    void doSearch();
    // Return: a text naming a script runs it on the rows acted on, keeping them; any other is searched.
    void performSearch();
    // Another location was chosen and no search follows: the old search stops and its rows go.
    void locationChanged();
    void stopSearch();
    void cancelOperation();
    // A cancel command; the second key press in a row also puts the focus into the query field.
    void cancel(bool fromKeyPress, const std::function<void()>& focusQueryField);

    void viewAsIconsAction();
    void viewAsListAction();
    void viewAsAutomaticAction();
    void showExamples() { showStyle(true, false, false); }
    void showLargeIcons() { showStyle(false, true, false); }
    void showResultsTable() { showStyle(false, false, true); }
    void prepareResultsView(std::int64_t totalNumberOfResultsReturnedSoFar);
    void showAutomatically(std::int64_t totalNumberOfResultsReturnedSoFar);

    // The window is gone: a pending disk-wait retry does nothing, the running search stops.
    void dispose();

    void searchManagerIsBeginingSearches(const SearchQuery& query) override;
    void searchManagerFoundItems(std::vector<SearchResult> items,
                                 const SearchQuery& forQuery) override;
    void searchManagerHasFinishedAllSearches(const SearchQuery& query) override;
    void searchManagerProgress(const SearchManagerProgress& progress) override;
    void searchingInsideFile(const std::string& name, bool inProgress, float percentageProgress) override;
    void searchInvalidQuery() override;

    static constexpr double diskWaitRetrySeconds = 5;
    static constexpr double flushTimerSeconds = 0.25;

  private:
    QueryWindowSearch(std::weak_ptr<QueryWindowSearchViews> views, Environment environment);
    DefaultsStore& defaults() const;
    bool isCurrent(const SearchQuery& query) const;
    void scheduleFlushTick(Uuid forQuery);
    void stopFlushTimer() { flushTimerQuery.reset(); }
    void flushResults();
    void showStyle(bool examples, bool collection, bool outline);

    std::weak_ptr<QueryWindowSearchViews> views;
    Environment environment;
    std::shared_ptr<ProgressViewModel> progressViewModel_ = std::make_shared<ProgressViewModel>();
    // The last search asked for, kept while its text is shown (a live directory prompt has no manager).
    Locked<std::shared_ptr<const SearchQuery>> currentSearch_;
    std::shared_ptr<QueryWindowSearchManager> currentSearchManager;
    SearchResultsBucket finalResults;
    // The query whose flush timer runs: ticks of an older search's timer end themselves.
    std::optional<Uuid> flushTimerQuery;
    int stopCounter = 0;
    // The user stopped the current search: its end says so.
    bool stoppedByUser = false;
    bool disposed = false;
    bool showsExamples_ = true;
    bool showsResultsCollection_ = false;
    bool showsResultsOutline_ = false;
};

} // namespace tarnivo

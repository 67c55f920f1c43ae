#pragma once

#include "search/SearchManagerProgress.h"

#include <string>
#include <vector>

namespace tarnivo {

class SearchQuery;
class SearchResult;

// The owner of one search. The manager holds it weakly; every call but the first arrives on the main queue.
class SearchManagerDelegate {
  public:
    virtual ~SearchManagerDelegate() = default;

    // Once, synchronously on the thread that starts the search, before any engine runs.
    virtual void searchManagerIsBeginingSearches(const SearchQuery& query) = 0;
    // A non-empty list: one found result and the folders widened from it that passed, in that order.
    // The owner takes the results: a long search hands over tens of thousands on the main thread.
    virtual void searchManagerFoundItems(std::vector<SearchResult> items,
                                         const SearchQuery& forQuery) = 0;
    // When all engines and all filtering are done, and in addition at once after userCancel().
    virtual void searchManagerHasFinishedAllSearches(const SearchQuery& query) = 0;
    // At most one per 0.25 s per search.
    virtual void searchManagerProgress(const SearchManagerProgress& progress) = 0;
    virtual void searchingInsideFile(const std::string& name, bool inProgress, float percentageProgress) = 0;
    virtual void searchInvalidQuery() = 0;
};

} // namespace tarnivo

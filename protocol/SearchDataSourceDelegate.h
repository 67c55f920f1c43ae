#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

class ActivityItemCancelProtocol;
class SearchResult;
class SearchDataSource;

// What an engine reports to. Implementations accept calls from any thread, several at once.
class SearchDataSourceDelegate {
  public:
    virtual ~SearchDataSourceDelegate() = default;

    // True once the search has been stopped; engines poll it in their loops.
    virtual bool shouldStop() const = 0;
    virtual bool showHiddenItems() const = 0;

    // Hands over a batch; returns without waiting for it to be processed. An empty batch is ignored.
    virtual void supplySearchResults(std::vector<SearchResult> results,
                                     const SearchDataSource& fromDataSource) = 0;
    // Hands over one result, as engines find them; receivers that gather results override it to spare
    // the one-result batch.
    virtual void supplySearchResult(SearchResult result, const SearchDataSource& fromDataSource);
    virtual void supplyIncreaseNumberOfFilesContentSearched(std::int64_t increaseNumberOfFiles) = 0;
    // Adds (does not set) the number of folders searched.
    virtual void supplySearchedDirectoriesProgress(std::int64_t numberOfDirecories) = 0;
    virtual void searchingInsideFile(const std::string& name, bool inProgress, float percentageProgress) = 0;
    virtual void searchInvalidQuery() = 0;
    // Blocks the calling engine while the receiver holds too many unprocessed results.
    virtual void waitWhileBacklogged() {}
    // What an engine's Activity item cancels: the whole search, when the receiver can cancel it.
    virtual std::weak_ptr<ActivityItemCancelProtocol> cancelTarget() { return {}; }
};

} // namespace tarnivo

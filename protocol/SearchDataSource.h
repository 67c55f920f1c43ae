#pragma once

#include "protocol/SearchResultSupplier.h"

#include <string>
#include <vector>

namespace tarnivo {

class SearchQuery;
class SearchDataSourceDelegate;

// One search engine. Shared by reference (std::shared_ptr); the search manager runs it on a thread of
// its run queue and may ask it to stop from any other thread.
class SearchDataSource {
  public:
    virtual ~SearchDataSource() = default;

    virtual std::string debugDescription() const = 0;
    virtual SearchResultSupplier type() const = 0;
    // Folder paths this engine covers itself for the query; a word search with any such place runs no
    // file-system engine.
    virtual std::vector<std::string> dataSourceLocations(const SearchQuery& forQuery) const
    {
        (void)forQuery;
        return {};
    }
    // Runs the whole search on the calling thread; returns when done or soon after handler.shouldStop().
    virtual void search(const SearchQuery& query, SearchDataSourceDelegate& handler) = 0;
    // May come from any thread, before, during or after search(), more than once.
    virtual void searchShouldStop() = 0;
};

} // namespace tarnivo

/*
 * Sends a single result down the batch path by wrapping it, moved rather than copied, in a
 * one-element vector.
 */
#include "protocol/SearchDataSourceDelegate.h"

#include "protocol/SearchResult.h"

namespace tarnivo {

void SearchDataSourceDelegate::supplySearchResult(SearchResult result, const SearchDataSource& fromDataSource)
{
    std::vector<SearchResult> one;
    one.push_back(std::move(result));
    supplySearchResults(std::move(one), fromDataSource);
}

} // namespace tarnivo

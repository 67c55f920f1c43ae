#include "search/metadata/SpotlightCommandDataSource.h"

#include "protocol/SearchDataSourceDelegate.h"

#include "query/QueryContainer.h"

namespace tarnivo {

SpotlightCommandDataSource::SpotlightCommandDataSource(std::shared_ptr<SpotlightQuery> query)
    : spotlightQuery(query ? std::move(query) : SpotlightQuery::create())
{
}

void SpotlightCommandDataSource::performQuery(const std::string& text, const QueryContainer& query,
                                              SearchDataSourceDelegate& delegate)
{
    const auto& location = query.whereLocation();
    spotlightQuery->perform(text, location ? location->disksForLocations() : std::vector<std::string>{},
                            SearchResultSupplier::spotlight, false, &delegate,
                            [this, &delegate](std::vector<SearchResult> results) {
                                delegate.supplySearchResults(std::move(results), *this);
                            });
}

} // namespace tarnivo

/*
 * Runs one metadata query for an engine and lets another thread end it. performQuery takes or
 * makes the query under the lock of the state, then blocks in perform until the query stops;
 * searchShouldStop sets the flag and stops that same query.
 */
#include "search/metadata/SpotlightCommandDataSource.h"

#include "protocol/SearchDataSourceDelegate.h"

#include "query/SearchQuery.h"

namespace tarnivo {

SpotlightCommandDataSource::SpotlightCommandDataSource(std::shared_ptr<SpotlightQuery> query)
    : state(State{std::move(query), false})
{
}

void SpotlightCommandDataSource::searchShouldStop()
{
    // Flag and query are handled in one locked step: a stop that finds no query has already set
    // the flag, so performQuery makes none afterwards.
    auto running = state.access([](State& s) {
        s.stopped = true;
        return s.query;
    });
    if (running)
        running->stop();
}

void SpotlightCommandDataSource::performQuery(const std::string& text, const SearchQuery& query,
                                              SearchDataSourceDelegate& delegate,
                                              SearchResultSupplier supplier,
                                              bool searchResultMatchUsingContent)
{
    auto spotlightQuery = state.access([](State& s) -> std::shared_ptr<SpotlightQuery> {
        if (s.stopped)
            return nullptr;
        if (!s.query)
            s.query = SpotlightQuery::create();
        return s.query;
    });
    if (!spotlightQuery)
        return;
    const auto& location = query.whereLocation();
    spotlightQuery->perform(text, location ? location->disksForLocations() : std::vector<std::string>{},
                            supplier, searchResultMatchUsingContent, &delegate,
                            [this, &delegate](std::optional<SearchResult> result) {
                                // SpotlightQuery sends an empty result when it stops; it is not
                                // passed on.
                                if (result)
                                    delegate.supplySearchResult(std::move(*result), *this);
                            });
}

} // namespace tarnivo

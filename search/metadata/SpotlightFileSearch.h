#pragma once

#include "core/Locked.h"
#include "protocol/SearchDataSource.h"
#include "search/metadata/SpotlightQuery.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

class QueryContainer;

// The search manager's metadata-index engine for word searches: one index query built from the query's
// name words (else its date or size range), then the query's own name test on what the index returns.
class SpotlightFileSearch final : public SearchDataSource {
  public:
    // Without a query, one on the shared index, made when the search starts.
    explicit SpotlightFileSearch(std::shared_ptr<SpotlightQuery> query = nullptr);

    std::string debugDescription() const override { return "SpotlightQuerySet"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::spotlight; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;
    void searchShouldStop() override;

    // The index query text for the query's search arguments, or none.
    static std::optional<std::string> createMetadataQueryPredicateStrings(const QueryContainer& forQuery);

  private:
    // The index query opens an index connection, so the engine makes it only once it searches.
    Locked<std::shared_ptr<SpotlightQuery>> slQuery;
    std::atomic<bool> stopped{false};
};

} // namespace tarnivo

#pragma once

#include "core/Locked.h"
#include "protocol/SearchDataSource.h"
#include "query/SearchLocation.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnivo {

class ContentIndex;
struct ContentIndexServices;

// The engine that answers a query from the user's content caches: names of every stored item of the
// caches of the query's location, then, for a query with the content command, the documents whose
// stored words match. A cache answers from its own file, so the cache of an offline disk answers too.
// Nothing at all while "diskCatalogCaching" is off.
class ContentIndexSearch : public SearchDataSource {
  public:
    // The caches to search for a location, in order (a snapshot of the registry's list).
    using CachesForLocation =
        std::function<std::vector<std::shared_ptr<ContentIndex>>(const std::optional<SearchLocation>& location)>;

    // `services`: the caching switch, the Activity window's registry and the clock of result batches.
    ContentIndexSearch(std::shared_ptr<const ContentIndexServices> services, CachesForLocation caches);

    std::string debugDescription() const override { return "CompactContentIndexSearch"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::CompactContentIndex; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;
    void searchShouldStop() override;

  private:
    bool keepGoing(const SearchDataSourceDelegate& handler) const;
    void searchNames(const SearchQuery& query, SearchDataSourceDelegate& handler);
    void searchContentIfNeeded(const SearchQuery& query, SearchDataSourceDelegate& handler);

    std::shared_ptr<const ContentIndexServices> services;
    CachesForLocation caches;
    Locked<bool> userCanceled{false};
};

// Puts the cache search in the manager's first file-system engine slot, reading each search's caches
// from `registered` (a snapshot of the registry's list).
namespace ContentIndexEngines {
void registerAll(std::shared_ptr<const ContentIndexServices> services,
                 std::function<std::vector<std::shared_ptr<ContentIndex>>()> registered);
// With the list of ContentIndexManager::shared(), which is first read when caching is on; result rows
// of a disk that is away list their folders from its caches (CachedFolderListings).
void registerAll(std::shared_ptr<const ContentIndexServices> services);
}

} // namespace tarnivo

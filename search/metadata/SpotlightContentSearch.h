#pragma once

#include "search/metadata/SpotlightCommandDataSource.h"

#include <string>
#include <vector>

namespace tarnivo {

// Asks the metadata index for files whose indexed text holds every word of the query's "content"
// command, anywhere and in any case. Its results count as matched by content.
class SpotlightContentSearch final : public SpotlightCommandDataSource {
  public:
    explicit SpotlightContentSearch(std::shared_ptr<SpotlightQuery> query = nullptr)
        : SpotlightCommandDataSource(std::move(query))
    {
    }

    SearchResultSupplier type() const override { return SearchResultSupplier::spotlightContent; }
    std::string debugDescription() const override { return "SpotlightContentSearchDataSource"; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;

    // The index query for the words as typed; empty without words.
    static std::string queryText(const std::vector<std::string>& words);
};

} // namespace tarnivo

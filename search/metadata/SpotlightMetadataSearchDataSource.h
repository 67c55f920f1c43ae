#pragma once

#include "search/metadata/SpotlightCommandDataSource.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The engine of the "metadata" command: any of its words, anywhere in any of 45 metadata attributes.
class SpotlightMetadataSearchDataSource final : public SpotlightCommandDataSource {
  public:
    explicit SpotlightMetadataSearchDataSource(std::shared_ptr<SpotlightQuery> query = nullptr)
        : SpotlightCommandDataSource(std::move(query))
    {
    }

    std::string debugDescription() const override { return "SpotlightMetadataSearchDataSource"; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;

    // The attributes searched, in order.
    static const std::vector<std::string_view>& attributes();
    // The index query for the command's content.
    static std::string queryText(std::string_view content);
};

} // namespace tarnivo

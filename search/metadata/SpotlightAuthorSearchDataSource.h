#pragma once

#include "search/metadata/SpotlightCommandDataSource.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The engine of the "author" command: any of its names, anywhere in any of eight people attributes.
class SpotlightAuthorSearchDataSource final : public SpotlightCommandDataSource {
  public:
    explicit SpotlightAuthorSearchDataSource(std::shared_ptr<SpotlightQuery> query = nullptr)
        : SpotlightCommandDataSource(std::move(query))
    {
    }

    std::string debugDescription() const override { return "Author"; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;

    // The people attributes, in order.
    static const std::vector<std::string_view>& attributes();
    // The index query for the names of the content.
    static std::string queryText(std::string_view content);
};

} // namespace tarnivo

#pragma once

#include "search/metadata/SpotlightCommandDataSource.h"

#include <map>
#include <string>
#include <string_view>

namespace tarnivo {

// The engine of the "spotlight" command: the user's text with its short attribute names made full.
class SpotlightUserQueryDataSource final : public SpotlightCommandDataSource {
  public:
    explicit SpotlightUserQueryDataSource(std::shared_ptr<SpotlightQuery> query = nullptr)
        : SpotlightCommandDataSource(std::move(query))
    {
    }

    std::string debugDescription() const override { return "SpotlightUserQueryDataSource"; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;

    // Short attribute name to full name, 114 entries.
    static const std::map<std::string, std::string>& mapper();
    // Each word standing alone between whitespace, single quotes or the ends of the text that is a short
    // name (in any letter case) becomes its full name; single-quoted runs are copied unchanged.
    static std::string spotlightQueryString(std::string_view from);
};

} // namespace tarnivo

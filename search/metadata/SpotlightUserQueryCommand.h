#pragma once

#include "search/metadata/SpotlightContentCommand.h"
#include "search/metadata/SpotlightUserQueryDataSource.h"

namespace tarnivo {

// "spotlight": a metadata-index query the user writes with short attribute names (Authors, FSName ...).
// Its own engine supplies the results; only results of the metadata index pass it.
class SpotlightUserQueryCommand final
    : public SpotlightEngineCommand<SpotlightUserQueryCommand, SpotlightUserQueryDataSource> {
  public:
    static constexpr const char* text = "spotlight";
    static constexpr const char* commandName = "spotlightUserQuery";
    static constexpr RowLayout row = {"File index query", "", 0, 0};
    static constexpr bool keepsCase = true;

    explicit SpotlightUserQueryCommand(std::string contentString)
        : SpotlightEngineCommand(std::move(contentString))
    {
    }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
};

using SpotlightUserQueryCommandFactory = SpotlightEngineCommandFactory<SpotlightUserQueryCommand>;

} // namespace tarnivo

#pragma once

#include "search/metadata/SpotlightContentCommand.h"
#include "search/metadata/SpotlightMetadataSearchDataSource.h"

namespace tarnivo {

// "metadata": files whose descriptive metadata contains any of the given words. Its own engine supplies
// the results; only results of the metadata index pass it.
class SpotlightMetadataSearch final
    : public SpotlightEngineCommand<SpotlightMetadataSearch, SpotlightMetadataSearchDataSource> {
  public:
    static constexpr const char* text = "metadata";
    static constexpr const char* commandName = "spotlightMetadata";
    static constexpr RowLayout row = {"File index metadata contains", "", 0, 300};
    static constexpr bool keepsCase = false;

    explicit SpotlightMetadataSearch(std::string contentString)
        : SpotlightEngineCommand(std::move(contentString))
    {
    }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
};

using SpotlightMetadataSearchCommandFactory = SpotlightEngineCommandFactory<SpotlightMetadataSearch>;

} // namespace tarnivo

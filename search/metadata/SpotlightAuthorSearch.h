#pragma once

#include "search/metadata/SpotlightAuthorSearchDataSource.h"
#include "search/metadata/SpotlightContentCommand.h"

namespace tarnivo {

// "author": files whose people attributes (authors, composer, director ...) contain any of the given
// names. Its own engine supplies the results; every result passes it.
class SpotlightAuthorSearch final
    : public SpotlightEngineCommand<SpotlightAuthorSearch, SpotlightAuthorSearchDataSource> {
  public:
    static constexpr const char* text = "author";
    static constexpr const char* commandName = "author";
    static constexpr RowLayout row = {"Author is", "Author name(s)", 200, 0};
    static constexpr bool keepsCase = false;

    explicit SpotlightAuthorSearch(std::string contentString)
        : SpotlightEngineCommand(std::move(contentString))
    {
    }
    CommandApplyResult commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                       const QueryContainer&) override
    {
        return CommandApplyResult::accept;
    }
};

using SpotlightAuthorSearchFactory = SpotlightEngineCommandFactory<SpotlightAuthorSearch>;

} // namespace tarnivo

/*
 * Accepts a result for the metadata command when its supplier is spotlight and excludes it
 * otherwise, so even results labelled spotlightContent do not pass.
 */
#include "search/metadata/SpotlightMetadataSearch.h"

#include "protocol/SearchResult.h"

namespace tarnivo {

CommandApplyResult SpotlightMetadataSearch::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                            const QueryContainer&)
{
    return to.searchResultSuppliedBy == SearchResultSupplier::spotlight ? CommandApplyResult::accept
                                                                        : CommandApplyResult::exclude;
}

} // namespace tarnivo

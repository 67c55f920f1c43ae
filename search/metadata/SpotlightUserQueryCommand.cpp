/*
 * Passes a result only if the metadata index supplied it and excludes the rest; the delegate and
 * the query container play no part in the decision.
 */
#include "search/metadata/SpotlightUserQueryCommand.h"

#include "protocol/SearchResult.h"

namespace tarnivo {

CommandApplyResult SpotlightUserQueryCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*,
                                                              const QueryContainer&)
{
    return to.searchResultSuppliedBy == SearchResultSupplier::spotlight ? CommandApplyResult::accept
                                                                        : CommandApplyResult::exclude;
}

} // namespace tarnivo

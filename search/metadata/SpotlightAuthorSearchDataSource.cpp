/*
 * Splits the command's content into words, builds one predicate that looks for them in a fixed
 * list of metadata attributes, and hands that builder to searchForCommand along with the query and
 * its handler.
 */
#include "search/metadata/SpotlightAuthorSearchDataSource.h"

#include "search/metadata/SpotlightAuthorSearch.h"
#include "search/metadata/SpotlightPredicateText.h"

#include "query/SearchQuery.h"

namespace tarnivo {

const std::vector<std::string_view>& SpotlightAuthorSearchDataSource::attributes()
{
    // Built once, on the first call; the views point at string literals, so the returned reference
    // and its entries stay usable afterwards.
    static const std::vector<std::string_view> list = {
        "kMDItemAuthors",  "kMDItemAuthorAddresses", "kMDItemAuthorEmailAddresses",
        "kMDItemDirector", "kMDItemProducer",        "kMDItemPerformers",
        "kMDItemComposer", "kMDItemLyricist",
    };
    return list;
}

std::string SpotlightAuthorSearchDataSource::queryText(std::string_view content)
{
    return SpotlightPredicateText::anyContains(attributes(),
                                               SpotlightPredicateText::spaceSeparatedWords(content));
}

void SpotlightAuthorSearchDataSource::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    searchForCommand<SpotlightAuthorSearch>(query, handler, queryText);
}

} // namespace tarnivo

/*
 * Turns the words of the query's content-search command into one index query and runs it through
 * performQuery, with its results flagged as matched by content.
 */
#include "search/metadata/SpotlightContentSearch.h"

#include "search/metadata/SpotlightPredicateText.h"

#include "query/CommandRoles.h"
#include "query/SearchQuery.h"

namespace tarnivo {

std::string SpotlightContentSearch::queryText(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words) {
        if (!text.empty())
            text += " && ";
        // The words a and b give two conditions joined by &&, so a file has to hold both.
        text += SpotlightPredicateText::containsCondition("kMDItemTextContent", word);
    }
    return text;
}

void SpotlightContentSearch::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    // An explicitly chosen cache answers content searches where it is.
    if (query.whereLocation() && query.whereLocation()->includesExplicitCache())
        return;
    const auto* command = dynamic_cast<const ContentSearchingCommand*>(
        query.parsed().commandWithRole(CommandRole::contentSearch).get());
    if (!command)
        return;
    // The spotlightContent supplier also makes SpotlightQuery set tryCollectSummaryLines on its
    // results.
    performQuery(queryText(command->wordsToSearchFor()), query, handler,
                 SearchResultSupplier::spotlightContent, true);
}

} // namespace tarnivo

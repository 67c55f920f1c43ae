#include "search/metadata/SpotlightContentSearch.h"

#include "content/search/ContentSearchCommand.h"
#include "search/metadata/SpotlightPredicateText.h"

#include "query/QueryContainer.h"

namespace tarnivo {

std::string SpotlightContentSearch::queryText(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words) {
        if (!text.empty())
            text += " && ";
        text += SpotlightPredicateText::containsCondition("kMDItemTextContent", word);
    }
    return text;
}

void SpotlightContentSearch::search(const QueryContainer& query, SearchDataSourceDelegate& handler)
{
    // An explicitly chosen cache answers content searches where it is.
    if (query.whereLocation() && query.whereLocation()->includesExplicitCache())
        return;
    const auto command = query.findCommand<ContentSearchCommand>();
    if (!command)
        return;
    performQuery(queryText(searchWordParts(command->wordsToSearchForString)), query, handler,
                 SearchResultSupplier::spotlightContent, true);
}

} // namespace tarnivo

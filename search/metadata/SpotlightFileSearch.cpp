/*
 * Answers a word, date or size search in two steps: a predicate built from the parsed query goes
 * to the index, then the query's name matcher judges the paths that come back. search blocks in
 * perform until the index query stops, so a stop arrives from elsewhere through the stopped flag
 * and the shared slQuery.
 */
#include "search/metadata/SpotlightFileSearch.h"

#include "protocol/SearchDataSourceDelegate.h"
#include "search/metadata/SpotlightPredicateText.h"

#include "query/SearchQuery.h"

namespace tarnivo {

namespace {

std::string nameConditions(const std::vector<std::string>& words)
{
    std::string text;
    for (const auto& word : words) {
        if (!text.empty())
            text += " && ";
        text += SpotlightPredicateText::containsCondition("kMDItemFSName", word);
    }
    return text;
}

template <typename Range>
std::string rangeCondition(std::string_view attribute, const Range& range, auto&& write)
{
    // Both ends belong to the range: sizes 10 to 20 give kMDItemFSSize >= 10 && kMDItemFSSize <=
    // 20.
    return std::string(attribute) + " >= " + write(range.lowerBound) + " && " + std::string(attribute) +
           " <= " + write(range.upperBound);
}

} // namespace

SpotlightFileSearch::SpotlightFileSearch(std::shared_ptr<SpotlightQuery> query) : slQuery(std::move(query)) {}

std::optional<std::string>
SpotlightFileSearch::createMetadataQueryPredicateStrings(const QueryContainer& forQuery)
{
    const auto& arguments = forQuery.querySearchArguments();
    std::string text;
    // The first argument present decides, in the order word, modification date, creation date,
    // size; with a word and a size, the text holds the word conditions alone.
    if (arguments.word) {
        if (forQuery.includesORStatement()) {
            for (const auto& group : forQuery.orStringGroups()) {
                if (!text.empty())
                    text += " || ";
                // The groups {a, b} and {c} give (A && B) || (C), where A is the condition for a.
                text += "(" + nameConditions(group) + ")";
            }
        } else {
            text = nameConditions(forQuery.searchWords());
        }
    } else if (arguments.modificationDate) {
        text = rangeCondition("kMDItemFSContentChangeDate", *arguments.modificationDate,
                              SpotlightPredicateText::referenceDateSeconds);
    } else if (arguments.creationDate) {
        text = rangeCondition("kMDItemFSCreationDate", *arguments.creationDate,
                              SpotlightPredicateText::referenceDateSeconds);
    } else if (arguments.fileSize) {
        text = rangeCondition("kMDItemFSSize", *arguments.fileSize,
                              [](std::int64_t v) { return std::to_string(v); });
    }
    if (text.empty())
        return std::nullopt;
    return text;
}

void SpotlightFileSearch::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    const auto& location = query.whereLocation();
    if (!location || !location->arePhysicalLocations())
        return;
    const auto text = createMetadataQueryPredicateStrings(query.parsed());
    if (!text)
        return;
    const auto indexQuery = slQuery.access([&](std::shared_ptr<SpotlightQuery>& made) {
        // The flag is tested under the lock, so a stop that found no query here keeps one from
        // being made.
        if (!made && !stopped)
            made = SpotlightQuery::create();
        return made;
    });
    // A query given to the constructor is there even after an early stop, hence the second look at
    // the flag.
    if (!indexQuery || stopped)
        return;
    indexQuery->perform(*text, location->disksForLocations(), SearchResultSupplier::spotlight, false,
                        &handler, [this, &query, &handler](std::optional<SearchResult> result) {
                            if (result && query.nameMatcher().isPossibleMatch(result->path, true))
                                handler.supplySearchResult(std::move(*result), *this);
                        });
}

void SpotlightFileSearch::searchShouldStop()
{
    // Has to precede the read of slQuery: the other way round, a search could make its query
    // between the two steps and run on unstopped.
    stopped = true;
    if (const auto made = slQuery.value())
        made->stop();
}

} // namespace tarnivo

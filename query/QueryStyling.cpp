/*
 * Turns the token lists of a parsed query into text ranges and coloured runs, and its commands
 * into a sorted display list. The wordRanges methods differ only in the list they convert, while
 * styleQueryString layers several of those lists over a base run. Nothing is stored between calls,
 * so results describe the container passed in and have to be asked for again after a new parse.
 */
#include "query/QueryStyling.h"

#include "query/CaseSensitive.h"
#include "query/CommandRoles.h"
#include "query/ExactNameCommand.h"
#include "query/NotIncludingWords.h"
#include "query/TextSupport.h"
#include "query/WildcardWords.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace tarnivo {

std::vector<TextRange> QueryStyling::wordRangesRecognisedByCommands(const QueryContainer& query,
                                                                    TextUnit unit)
{
    return partLocationsToRanges(query.recognisedCommandAreaWords(), query.baseString(), unit);
}

std::vector<TextRange> QueryStyling::wordRangesBooleanOperators(const QueryContainer& query, TextUnit unit)
{
    return partLocationsToRanges(query.booleanOperatorWords(), query.baseString(), unit);
}

std::vector<TextRange> QueryStyling::wordRangesStructuralParens(const QueryContainer& query, TextUnit unit)
{
    return partLocationsToRanges(query.structuralParenWords(), query.baseString(), unit);
}

// These are the words styleQueryString paints in the error colour when errors are shown.
std::vector<TextRange> QueryStyling::wordRangesNotRecognisedByCommands(const QueryContainer& query,
                                                                       TextUnit unit)
{
    return partLocationsToRanges(query.unusedCommandAreaWords(), query.baseString(), unit);
}

// A list apart from the unused words; styleQueryString does not read it.
std::vector<TextRange> QueryStyling::wordRangesInvalidCommandAreaWords(const QueryContainer& query,
                                                                       TextUnit unit)
{
    return partLocationsToRanges(query.invalidCommandAreaWords(), query.baseString(), unit);
}

std::vector<QueryTextStyleRun> QueryStyling::styleQueryString(const QueryContainer& query, bool showErrors,
                                                              TextUnit unit)
{
    // One table of character offsets serves the whole text and every list of ranges.
    const GraphemeOffsets offsets(query.baseString());
    std::vector<QueryTextStyleRun> runs;
    // Pushed even for an empty text, so the result has at least one run.
    runs.push_back({TextRange{0, offsets.length(unit)}, std::nullopt});
    const auto add = [&](const SentenceComponents& tokens, QueryTextColor color) {
        for (const TextRange& r : partLocationsToRanges(tokens, offsets, unit))
            runs.push_back({r, color});
    };
    add(query.recognisedCommandAreaWords(), usedColor());
    add(query.booleanOperatorWords(), operatorColor());
    add(query.structuralParenWords(), parenColor());
    // Added last so that the error colour wins any overlap. With errors hidden, these words get no
    // run of their own.
    if (showErrors)
        add(query.unusedCommandAreaWords(), errorColor());
    return runs;
}

// The returned pointers share the query's own command objects, so changing a command through this
// list changes it in the query too.
std::vector<std::shared_ptr<Command>> QueryStyling::commandsForDisplay(const QueryContainer& query)
{
    std::vector<std::pair<int, std::shared_ptr<Command>>> ranked;
    for (const auto& c : query.commandsFoundInQuery()) {
        // typeid compares the exact type, so a class derived from either would still be listed,
        // whereas the casts below also accept derived classes.
        if (typeid(*c) == typeid(NotIncludingWords) || typeid(*c) == typeid(WildcardWords))
            continue;
        // The first matching test sets the rank. Commands found as content, date, exact name, case
        // sensitivity rank 300, 200, 100, 0 and so come out in reverse.
        int priority = 200;
        if (dynamic_cast<const CaseSensitive*>(c.get()))
            priority = 0;
        else if (dynamic_cast<const ExactNameCommand*>(c.get()))
            priority = 100;
        else if (const auto* r = dynamic_cast<const CommandWithRole*>(c.get());
                 r && r->commandRole() == CommandRole::contentSearch)
            priority = 300;
        ranked.emplace_back(priority, c);
    }
    // The sort has to be stable so that commands of equal rank keep their order in the query.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<Command>> out;
    for (auto& [p, c] : ranked)
        out.push_back(std::move(c));
    return out;
}

} // namespace tarnivo

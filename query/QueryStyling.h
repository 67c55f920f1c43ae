#pragma once

#include "query/QueryContainer.h"
#include "query/SentenceComponent.h"

#include <memory>
#include <optional>
#include <vector>

namespace tarnivo {

// A colour of the styled query text: calibrated RGB components in 0 ... 1, alpha 1.
struct QueryTextColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    bool operator==(const QueryTextColor&) const = default;

    static QueryTextColor fromComponents255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
};

// One coloured span of the styled query text. An absent colour is the platform's
// standard text colour.
struct QueryTextStyleRun {
    TextRange range;
    std::optional<QueryTextColor> color;
    bool operator==(const QueryTextStyleRun&) const = default;
};

// What the query field's colouring and the editors' command lists read of a parsed query. Ranges count in
// `unit` of the query's baseString (a text field that counts UTF-16 units asks for those).
class QueryStyling {
  public:
    static QueryTextColor usedColor() { return QueryTextColor::fromComponents255(65, 104, 170); }
    static QueryTextColor parenColor() { return QueryTextColor::fromComponents255(150, 85, 200); }
    static QueryTextColor operatorColor() { return parenColor(); }
    static QueryTextColor errorColor() { return QueryTextColor::fromComponents255(252, 75, 71); }

    static std::vector<TextRange> wordRangesRecognisedByCommands(const QueryContainer& query,
                                                                 TextUnit unit = TextUnit::graphemes);
    static std::vector<TextRange> wordRangesBooleanOperators(const QueryContainer& query,
                                                             TextUnit unit = TextUnit::graphemes);
    static std::vector<TextRange> wordRangesStructuralParens(const QueryContainer& query,
                                                             TextUnit unit = TextUnit::graphemes);
    static std::vector<TextRange> wordRangesNotRecognisedByCommands(const QueryContainer& query,
                                                                    TextUnit unit = TextUnit::graphemes);
    static std::vector<TextRange> wordRangesInvalidCommandAreaWords(const QueryContainer& query,
                                                                    TextUnit unit = TextUnit::graphemes);
    // The colour runs of the query text in the order they are applied (a later run wins where runs
    // overlap); the first covers the whole text in the standard colour. The font is the caller's.
    static std::vector<QueryTextStyleRun> styleQueryString(const QueryContainer& query, bool showErrors,
                                                           TextUnit unit = TextUnit::graphemes);
    // Without minus and wildcard words; case sensitivity first, exact name next, content last.
    static std::vector<std::shared_ptr<Command>> commandsForDisplay(const QueryContainer& query);
};

} // namespace tarnivo

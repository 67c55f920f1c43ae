/*
 * Writes the pieces of text from which the engines assemble their predicates: wildcard conditions,
 * words split from content, and dates as plain numbers.
 */
#include "search/metadata/SpotlightPredicateText.h"

#include "platform/metadata/MetadataValue.h"

#include <algorithm>
#include <charconv>

namespace tarnivo {

std::string SpotlightPredicateText::containsCondition(std::string_view attribute, std::string_view word)
{
    std::string out(attribute);
    out += " like[cd] \"*";
    for (char c : word) {
        // The word a"b is written as a\"b.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += "*\"";
    return out;
}

std::string SpotlightPredicateText::anyContains(const std::vector<std::string_view>& attributes,
                                                const std::vector<std::string>& words)
{
    // Attributes X, Y with words a, b come out as Xa, Xb, Ya, Yb; an empty list on either side
    // leaves the text empty.
    std::string text;
    for (const auto attribute : attributes)
        for (const auto& word : words) {
            if (!text.empty())
                text += " || ";
            text += containsCondition(attribute, word);
        }
    return text;
}

std::vector<std::string> SpotlightPredicateText::spaceSeparatedWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= text.size()) {
        // Without a further space, find returns npos and min turns it into the end of the text.
        // For a, two spaces, b, the pieces are a, an empty one that is dropped, and b.
        const auto space = std::min(text.find(' ', at), text.size());
        if (space > at)
            words.emplace_back(text.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

std::string SpotlightPredicateText::referenceDateSeconds(std::int64_t secondsSince1970)
{
    const double value = static_cast<double>(secondsSince1970) - MetadataDate::referenceDateSince1970;
    // Large enough for both forms: the shortest exponent form of a double takes at most 24
    // characters.
    char buffer[64];
    // Whole numbers below 1e16 are written in full; beyond that the shortest exponent form.
    const bool plain = value > -1e16 && value < 1e16;
    auto [end, ec] =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    std::string text(buffer, end);
    // to_chars writes the value 5 as 5, which becomes 5.0 here; the exponent form is left as it
    // is.
    if (plain && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

} // namespace tarnivo

/*
 * Builds two fragments of metadata query text, a contains test and a date number; both are pure
 * functions of their arguments.
 */
#include "search/SpotlightPredicateText.h"

#include "platform/metadata/MetadataValue.h"

#include <charconv>

namespace tarnivo {

std::string SpotlightPredicateText::containsCondition(std::string_view attribute, std::string_view word)
{
    std::string out(attribute);
    out += " like[cd] \"*";
    for (char c : word) {
        // A quote inside the word would end the literal early, so a"b goes in as a\"b; a backslash
        // is doubled for the same reason.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += "*\"";
    return out;
}

std::string SpotlightPredicateText::referenceDateSeconds(std::int64_t secondsSince1970)
{
    const double value = static_cast<double>(secondsSince1970) - MetadataDate::referenceDateSince1970;
    char buffer[64];
    // Whole numbers below 1e16 are written in full; beyond that the shortest exponent form.
    const bool plain = value > -1e16 && value < 1e16;
    auto [end, ec] =
        plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)ec;
    std::string text(buffer, end);
    // A fixed form without a point, such as 5, gets one and becomes 5.0; the exponent form stays
    // as it is.
    if (plain && text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

} // namespace tarnivo

/*
 * Applies ICU's Unicode rules to names handed in as UTF-8 views. Case changes go through a UTF-16
 * string and back, while the tests decode just the first scalar and look up its properties.
 */
#include "network/media/MediaNames.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/StringUtils.h"

namespace tarnivo {

namespace {

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// -1 for an empty or malformed start.
UChar32 firstScalar(std::string_view character)
{
    // U8_NEXT reads a byte at once, so an empty view has to be turned away first. It leaves a
    // negative scalar for malformed bytes; C3 A9 gives 0xE9.
    if (character.empty())
        return -1;
    UChar32 scalar = 0;
    std::int32_t offset = 0;
    U8_NEXT(character.data(), offset, static_cast<std::int32_t>(character.size()), scalar);
    return scalar;
}

} // namespace

std::string nameLowercased(std::string_view text)
{
    std::string out;
    // The root locale keeps results the same on each system: under Turkish rules "I" would become
    // a dotless i.
    unicode(text).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::string nameUppercased(std::string_view text)
{
    std::string out;
    unicode(text).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool startsWithPunctuation(std::string_view character)
{
    const UChar32 scalar = firstScalar(character);
    if (scalar < 0)
        return false;
    switch (u_charType(scalar)) {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    // Symbols such as "+" and "$" belong to other categories and give false.
    case U_OTHER_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

bool startsWithDecimalDigit(std::string_view character)
{
    const UChar32 scalar = firstScalar(character);
    return scalar >= 0 && u_charType(scalar) == U_DECIMAL_DIGIT_NUMBER;
}

bool startsWithWhiteSpace(std::string_view character)
{
    const UChar32 scalar = firstScalar(character);
    return scalar >= 0 && (u_isUWhiteSpace(scalar) || scalar == 0x85 || (scalar >= 0x09 && scalar <= 0x0D));
}

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> pieces;
    const auto bounds = graphemeBoundaries(text);
    // Boundaries 0, 1, 3 give the pieces [0,1) and [1,3). Writing i + 1 avoids the wrap-around
    // that size() - 1 has on an empty list.
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i)
        pieces.emplace_back(text.substr(bounds[i], bounds[i + 1] - bounds[i]));
    return pieces;
}

} // namespace tarnivo

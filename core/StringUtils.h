#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnivo {

// Text is UTF-8 everywhere. A "character" is a grapheme cluster. Invalid UTF-8 is read with
// U+FFFD in place of each bad sequence unless said otherwise.

bool hasContents(std::string_view text);

// Whether every byte is below 0x80.
bool isASCII(std::string_view text);
// How often `byte` stands in the text (a page's line feeds before a match, say).
std::size_t byteCount(std::string_view text, char byte);
// The end of the character that starts at `at` in ASCII text: each byte is a character of its own,
// except CR LF, the one character of two bytes.
constexpr std::size_t asciiCharacterEnd(std::string_view text, std::size_t at)
{
    return at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
}
// A-Z lowered, every other byte as it is.
constexpr char asciiLowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Writes the text with A-Z lowered to `out` (text.size() bytes), eight bytes at a time; false when the
// text is not ASCII (`out` then holds no meaning).
bool asciiLoweredInto(std::string_view text, char* out);

// The value of one hexadecimal digit, either case; -1 for any other character.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal integer: an optional sign, then digits only, within the 64-bit range; none otherwise.
std::optional<std::int64_t> decimalInteger(std::string_view text);

// The text without the prefix (suffix) when it begins (ends) with it, compared by canonical
// equivalence; as many characters as the prefix has are dropped. Otherwise the text unchanged.
std::string dropPrefix(std::string_view text, std::string_view prefix);
std::string dropSuffix(std::string_view text, std::string_view suffix);

// The scalar that starts at byte `offset` and the offset just after it. A bad sequence reads as one
// scalar of its own, negative, so that a walk always moves on.
std::pair<std::int32_t, std::size_t> scalarAt(std::string_view text, std::size_t offset);
// The UTF-16 units a scalar from scalarAt takes; a bad sequence becomes one U+FFFD.
constexpr std::size_t utf16Units(std::int32_t scalar)
{
    return scalar >= 0x10000 ? 2 : 1;
}

// Whether the text is valid UTF-8.
bool isUTF8(std::string_view text);
// The text when it is valid UTF-8, else absent.
std::optional<std::string> utf8Data(std::string_view text);
// The text with U+FFFD in place of each bad sequence.
std::string validUTF8(std::string_view text);

enum class CharacterSet {
    punctuation,           // general category P*
    whitespacesAndNewlines // Z*, U+0009-U+000D, U+0085
};
// Drops every character all of whose scalars belong to one of the sets: ".jpg " gives "jpg".
std::string strippingCharactersIn(std::string_view text, const std::vector<CharacterSet>& sets);

// The text without the scalars of the set at its two ends: " a b\n" gives "a b".
std::string trimmingCharactersIn(std::string_view text, CharacterSet set);

// Replaces, pair after pair, every occurrence of the first text by the second (literal, left to
// right); later pairs see earlier replacements. An empty first text changes nothing.
std::string simpleReplace(std::string_view text,
                          const std::vector<std::pair<std::string, std::string>>& pairs);

// Grapheme clusters (ASCII counted without ICU, by asciiCharacterEnd's rule).
std::size_t graphemeCount(std::string_view text);
// Byte offsets of every character boundary, from 0 to text.size() inclusive.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

// UTF-16 for the places that count in it (ICU, Qt).
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);
// Offset conversions; an offset inside a sequence counts as the sequence's start, offsets past the
// end are clamped to the end.
std::size_t utf16OffsetFromUtf8(std::string_view text, std::size_t utf8Offset);
std::size_t utf8OffsetFromUtf16(std::string_view text, std::size_t utf16Offset);

// Full Unicode case folding.
std::string foldCase(std::string_view text);
// Diacritics and width ignored: full-width and half-width forms become their usual forms, then NFD
// with the non-spacing marks (Mn) dropped: "Ｃafé" gives "Cafe".
std::string foldDiacriticsAndWidth(std::string_view text);
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);

// The localized order of the user's locale: numbers by value, letter case ignored.
// Negative, zero or positive like strcmp.
int localizedCompare(std::string_view a, std::string_view b);
std::vector<std::string> localizedSort(std::vector<std::string> texts);

enum class CollationOrder {
    standard,       // localizedCompare's order: numbers by value, letter case ignored
    caseInsensitive // letter case ignored, digits one by one
};
// A key whose plain byte order (std::string's <) is the order `order` gives the texts; keep it with
// the text when many texts are sorted again and again.
std::string collationKey(std::string_view text, CollationOrder order = CollationOrder::standard);

// The integer in the localized decimal style with grouping: 1234567 gives "1,234,567" in English.
std::string decimal(std::int64_t value);

// A shell's double-quoted text without its quoting: each backslash keeps the character after it.
std::string withoutBackslashEscapes(std::string_view text);

} // namespace tarnivo

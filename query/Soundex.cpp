/*
 * Builds a phonetic code so that words that sound alike can be compared as equal text. The word is
 * trimmed, upper-cased and split into grapheme clusters; the first cluster is kept as it is and
 * later ones add group digits until the code has four characters.
 */
#include "query/Soundex.h"

#include "query/TextSupport.h"

#include <unicode/uchar.h>

#include <vector>

namespace tarnivo {

namespace {

// Space separators and the tab; line breaks are not trimmed.
bool isTrimmedSpace(std::string_view character)
{
    const auto c = firstCodePoint(character);
    // The tab is a control character in Unicode, not a space separator, so it needs its own test.
    return c == '\t' || (c >= 0 && u_charType(c) == U_SPACE_SEPARATOR);
}

// The group digit of a character, '0' for vowels and everything else.
char digitOf(std::string_view character, bool& isVowel)
{
    isVowel = false;
    // Clusters longer than one byte, such as accented letters, belong to no group. The switch
    // knows capitals only, so callers must upper-case first.
    if (character.size() != 1)
        return '0';
    switch (character[0]) {
    case 'B':
    case 'P':
    case 'F':
    case 'V':
        return '1';
    case 'C':
    case 'S':
    case 'K':
    case 'G':
    case 'J':
    case 'Q':
    case 'X':
    case 'Z':
        return '2';
    case 'T':
    case 'D':
        return '3';
    case 'L':
        return '4';
    case 'M':
    case 'N':
        return '5';
    case 'R':
        return '6';
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
        isVowel = true;
        return '0';
    default:
        return '0';
    }
}

} // namespace

std::string Soundex::value(std::string_view word)
{
    std::vector<std::string> chars = graphemeClusters(word);
    std::size_t begin = 0;
    std::size_t end = chars.size();
    while (begin < end && isTrimmedSpace(chars[begin]))
        ++begin;
    while (end > begin && isTrimmedSpace(chars[end - 1]))
        --end;
    std::string trimmed;
    for (std::size_t i = begin; i < end; ++i)
        trimmed += chars[i];
    // Split again because upper-casing can change the number of characters.
    chars = graphemeClusters(uppercased(trimmed));
    if (chars.size() < 2)
        return {};

    std::string code = chars[0];
    int codeLength = 1; // in characters; the first one may take several bytes
    char previous = '-';
    for (std::size_t pos = 0; pos < chars.size() && codeLength < 4; ++pos) {
        bool isVowel = false;
        const char digit = digitOf(chars[pos], isVowel);
        // A vowel lets the same digit count again: in "Tymczak" the Z repeats the 2 of C and is
        // dropped, but K after the A adds another 2, giving T522.
        if (isVowel)
            previous = '-';
        if (pos == 0) {
            // The first letter's digit is remembered though not written, so the F in "Pfister" is
            // dropped and the code is P236.
            previous = digit;
            continue;
        }
        // Letters without a group leave previous alone: in "Ashcraft" the H does not part S from
        // C, so both give one 2 and the code is A261.
        if (digit == '0' || digit == previous)
            continue;
        code += digit;
        ++codeLength;
        previous = digit;
    }
    // Short codes are filled with zeros: "Lee" becomes L000.
    for (; codeLength < 4; ++codeLength)
        code += '0';
    return code;
}

} // namespace tarnivo

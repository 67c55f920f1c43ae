/*
 * Lowers ASCII text byte by byte and leaves text with any other byte to ICU's case folding.
 */
#include "platform/fs/NameFolding.h"

#include <unicode/unistr.h>

namespace tarnivo {

std::string foldForNameSearch(std::string_view text)
{
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii) {
        std::string folded(text);
        for (char& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return folded;
    }
    std::string folded;
    // Folding can turn one letter into two: "Straße" becomes "strasse", as "STRASSE" does.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .foldCase()
        .toUTF8String(folded);
    return folded;
}

} // namespace tarnivo

#include "platform/metadata/MetadataTextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tarnivo {

std::string foldMetadataText(std::string_view text, MetadataComparisonOptions options)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    if (options.diacriticInsensitive) {
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        icu::UnicodeString decomposed = nfd->normalize(s, status);
        icu::UnicodeString stripped;
        for (int32_t i = 0; i < decomposed.length();) {
            UChar32 c = decomposed.char32At(i);
            if (u_charType(c) != U_NON_SPACING_MARK)
                stripped.append(c);
            i += U16_LENGTH(c);
        }
        s = stripped;
    }
    if (options.caseInsensitive)
        s.foldCase();
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString composed = nfc->normalize(s, status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

} // namespace tarnivo

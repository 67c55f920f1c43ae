#include "query/TextFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tarnivo {

namespace {

// Compatibility decomposition (which also maps full- and half-width forms to their plain letters), then
// every non-spacing mark dropped and the rest composed again.
std::string fold(std::string_view text, bool foldCase)
{
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (foldCase)
        u.foldCase();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        std::string out;
        u.toUTF8String(out);
        return out;
    }
    icu::UnicodeString decomposed = nfkd->normalize(u, status);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            kept.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString composed = nfc->normalize(kept, status);
    std::string out;
    (U_FAILURE(status) ? kept : composed).toUTF8String(out);
    return out;
}

} // namespace

std::string foldCI(std::string_view text) { return fold(text, true); }

std::string foldDiacriticsAndWidth(std::string_view text) { return fold(text, false); }

} // namespace tarnivo

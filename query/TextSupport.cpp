#include "query/TextSupport.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>

namespace tarnivo {

namespace {

// Boundaries of the grapheme clusters, as UTF-16 offsets into u.
std::vector<int> clusterBoundaries(const icu::UnicodeString& u)
{
    std::vector<int> bounds{0};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        for (int i = u.moveIndex32(0, 1); i <= u.length() && i > bounds.back(); i = u.moveIndex32(i, 1))
            bounds.push_back(i);
        return bounds;
    }
    it->setText(u);
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        bounds.push_back(b);
    return bounds;
}

} // namespace

namespace {

// ASCII without a CR LF pair: every byte is a character of its own.
bool isSimpleAscii(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> graphemeClusters(std::string_view text)
{
    if (isSimpleAscii(text)) {
        std::vector<std::string> result;
        result.reserve(text.size());
        for (char c : text)
            result.emplace_back(1, c);
        return result;
    }
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const std::vector<int> bounds = clusterBoundaries(u);
    std::vector<std::string> result;
    result.reserve(bounds.size());
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        std::string s;
        u.tempSubStringBetween(bounds[i - 1], bounds[i]).toUTF8String(s);
        result.push_back(std::move(s));
    }
    return result;
}

std::string lowercased(std::string_view text)
{
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool isValidUTF8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

bool startsWithWhitespace(std::string_view character)
{
    if (character.empty())
        return false;
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(character.data()), i, static_cast<int32_t>(character.size()), c);
    return c >= 0 && u_isUWhiteSpace(c);
}

GraphemeOffsets::GraphemeOffsets(std::string_view text)
{
    const icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    utf16_ = clusterBoundaries(u);
    utf8_.reserve(utf16_.size());
    int bytes = 0;
    for (std::size_t i = 0; i < utf16_.size(); ++i) {
        if (i > 0) {
            std::string s;
            u.tempSubStringBetween(utf16_[i - 1], utf16_[i]).toUTF8String(s);
            bytes += static_cast<int>(s.size());
        }
        utf8_.push_back(bytes);
    }
}

int GraphemeOffsets::offset(int graphemeIndex, TextUnit unit) const
{
    const std::vector<int>& table = unit == TextUnit::utf16Units ? utf16_ : utf8_;
    if (unit == TextUnit::graphemes)
        return graphemeIndex;
    const int last = static_cast<int>(table.size()) - 1;
    return table[std::clamp(graphemeIndex, 0, last)];
}

} // namespace tarnivo

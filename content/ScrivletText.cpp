// The importers' text helpers, apart from the readers: the client decodes small files with them in
// process, and the application links no reader.
#include "content/ScrivletImporters.h"

#include <charconv>

#include <unicode/unistr.h>

#include "content/CharacterWalk.h"
#include "core/StringUtils.h"

namespace tarnivo {

// The walk turns a number of characters into the byte length to keep, so the cut falls between
// characters and not inside one of several bytes. A count of zero or less empties the text.
void ScrivletImporters::keepCharacters(std::string& text, std::int64_t count)
{
    if (count <= 0) {
        text.clear();
        return;
    }
    CharacterWalk walk(text);
    text.resize(walk.advance(0, count));
}

std::string ScrivletImporters::shortestFloat(float value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // A whole number comes out of to_chars without a point: 3 gives "3" and becomes "3.0". A
    // fraction, an exponent as in "1e+20", "inf" and "nan" each hold one of these characters and
    // stay as they are.
    if (text.find_first_of(".eni") == std::string::npos)
        text += ".0";
    return text;
}

// Looks back at most three bytes for a lead byte. With data ending in E2 82, 82 is a continuation
// byte and E2 announces three bytes where only two are present, so both are cut off and returned.
std::string ScrivletImporters::trimIncompleteUTF8Suffix(std::string& data)
{
    for (std::size_t k = 1; k <= 3 && k <= data.size(); ++k) {
        const auto byte = static_cast<unsigned char>(data[data.size() - k]);
        if (byte < 0x80)
            return {};
        if (byte <= 0xBF)
            continue;
        const std::size_t length = (byte & 0xF8) == 0xF0 ? 4 : (byte & 0xF0) == 0xE0 ? 3 : 2;
        if (k >= length)
            return {};
        std::string suffix = data.substr(data.size() - k);
        data.resize(data.size() - k);
        return suffix;
    }
    return {};
}

std::optional<std::string> ScrivletImporters::decodeText(std::string_view bytes, Decoding decoding)
{
    // UTF-8 has to be tried first: the Macintosh encoding has a character for every byte, so it
    // would also accept UTF-8 text and garble it.
    if (auto utf8 = utf8Data(bytes))
        return utf8;
    if (decoding == Decoding::utf8Only)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), "macintosh");
    if (text.isBogus() || U_FAILURE(status))
        return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace tarnivo

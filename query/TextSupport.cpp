#include "query/TextSupport.h"

#include "core/StringUtils.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tarnivo {

namespace {

// ASCII without a CR LF pair: every byte is a character of its own.
bool isSimpleAscii(std::string_view text)
{
    return isASCII(text) && text.find("\r\n") == std::string_view::npos;
}

} // namespace

std::vector<std::string> graphemeClusters(std::string_view text)
{
    std::vector<std::string> result;
    if (isSimpleAscii(text)) {
        result.reserve(text.size());
        for (char c : text)
            result.emplace_back(1, c);
        return result;
    }
    const auto bounds = graphemeBoundaries(text);
    result.reserve(bounds.size());
    for (std::size_t i = 1; i < bounds.size(); ++i)
        result.emplace_back(text.substr(bounds[i - 1], bounds[i] - bounds[i - 1]));
    return result;
}

int characterCount(std::string_view text)
{
    return static_cast<int>(graphemeCount(text));
}

namespace {

// Locale-independent case mapping of UTF-8 text.
template <typename Map> std::string caseMapped(std::string_view text, Map map)
{
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    map(u);
    std::string out;
    u.toUTF8String(out);
    return out;
}

} // namespace

std::string lowercased(std::string_view text)
{
    std::string out;
    lowercased(text, out);
    return out;
}

void lowercased(std::string_view text, std::string& out)
{
    // ASCII text, most file names, lowers byte by byte exactly as the root locale does.
    if (isASCII(text)) {
        out.assign(text);
        for (char& c : out)
            c = asciiLowered(c);
        return;
    }
    out = caseMapped(text, [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

std::string uppercased(std::string_view text)
{
    return caseMapped(text, [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

int32_t firstCodePoint(std::string_view text)
{
    if (text.empty())
        return -1;
    return scalarAt(text, 0).first;
}

std::string trimmingPunctuation(std::string_view text)
{
    const auto isPunctuation = [](std::string_view character) {
        return everyScalar(character, [](int32_t c) { return static_cast<bool>(u_ispunct(c)); });
    };
    const auto bounds = graphemeBoundaries(text);
    std::size_t first = 0;
    std::size_t last = bounds.size() - 1;
    while (first < last && isPunctuation(text.substr(bounds[first], bounds[first + 1] - bounds[first])))
        ++first;
    while (last > first && isPunctuation(text.substr(bounds[last - 1], bounds[last] - bounds[last - 1])))
        --last;
    return std::string(text.substr(bounds[first], bounds[last] - bounds[first]));
}

bool everyScalar(std::string_view text, bool (*test)(int32_t scalar))
{
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, next] = scalarAt(text, i);
        if (c < 0 || !test(c))
            return false;
        i = next;
    }
    return true;
}

bool startsWithWhitespace(std::string_view character)
{
    const auto c = firstCodePoint(character);
    return c >= 0 && u_isUWhiteSpace(c);
}

GraphemeOffsets::GraphemeOffsets(std::string_view text)
{
    std::size_t byte = 0;
    std::size_t units = 0;
    const auto bounds = graphemeBoundaries(text);
    utf8_.reserve(bounds.size());
    utf16_.reserve(bounds.size());
    for (const auto b : bounds) {
        // The UTF-16 count walks on from the previous boundary.
        while (byte < b) {
            const auto [c, next] = scalarAt(text, byte);
            units += utf16Units(c);
            byte = next;
        }
        utf8_.push_back(static_cast<int>(b));
        utf16_.push_back(static_cast<int>(units));
    }
}

int GraphemeOffsets::offset(int graphemeIndex, TextUnit unit) const
{
    if (unit == TextUnit::graphemes)
        return graphemeIndex;
    const std::vector<int>& table = unit == TextUnit::utf16Units ? utf16_ : utf8_;
    const int last = static_cast<int>(table.size()) - 1;
    return table[std::clamp(graphemeIndex, 0, last)];
}

int GraphemeOffsets::length(TextUnit unit) const
{
    if (unit == TextUnit::graphemes)
        return static_cast<int>(utf8_.size()) - 1;
    return (unit == TextUnit::utf16Units ? utf16_ : utf8_).back();
}

int GraphemeOffsets::graphemeIndex(int offset, TextUnit unit) const
{
    if (unit == TextUnit::graphemes)
        return std::clamp(offset, 0, length(unit));
    const std::vector<int>& table = unit == TextUnit::utf16Units ? utf16_ : utf8_;
    // The first boundary at or after the offset.
    const auto at = std::lower_bound(table.begin(), table.end(), offset);
    if (at == table.end())
        return static_cast<int>(table.size()) - 1;
    return static_cast<int>(at - table.begin());
}

} // namespace tarnivo

/*
 * Turns a "tarnivo:" URL into the query text and location it carries, or nothing when it is
 * malformed. The characters are checked first, then the fragment is cut off, and the part after
 * the first question mark is split into items whose names and values are decoded separately. No
 * state is kept between calls.
 */
#include "core/QueryURL.h"

#include "core/StringUtils.h"

namespace tarnivo {

namespace {

// The characters a URL may hold as they are (RFC 3986 unreserved, reserved and "%").
bool isURLCharacter(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Two digits must follow the percent sign: "%41" decodes to "A", while "%4" at the end is
        // refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!utf8Data(decoded))
        return std::nullopt;
    return decoded;
}

} // namespace

std::optional<QueryURLRequest> parseQueryURL(std::string_view text)
{
    constexpr std::string_view scheme = "tarnivo:";
    if (!text.starts_with(scheme))
        return std::nullopt;
    for (unsigned char c : text)
        if (!isURLCharacter(c))
            return std::nullopt;
    std::string_view rest = text.substr(scheme.size());
    // The fragment goes first, so a question mark behind "#" does not start a query.
    rest = rest.substr(0, rest.find('#'));
    const auto question = rest.find('?');
    const std::string_view query =
        question == std::string_view::npos ? std::string_view{} : rest.substr(question + 1);
    // Every escape in the URL must be well formed, not only those of the items read.
    if (!percentDecoded(rest))
        return std::nullopt;

    std::optional<std::string> q, location;
    std::string_view items = query;
    // Items are split before decoding, so an escaped separator stays in its value: "q=a%26b&q=c"
    // gives "a&b". The first of repeated names wins, other names are ignored but must still
    // decode, and "+" stays a plus sign.
    while (question != std::string_view::npos) {
        const auto amp = items.find('&');
        const std::string_view item = items.substr(0, amp);
        const auto equals = item.find('=');
        auto name = percentDecoded(item.substr(0, equals));
        auto value = equals == std::string_view::npos ? std::optional<std::string>("")
                                                      : percentDecoded(item.substr(equals + 1));
        if (!name || !value)
            return std::nullopt;
        if (*name == "q" && !q)
            q = std::move(*value);
        else if (*name == "location" && !location)
            location = std::move(*value);
        if (amp == std::string_view::npos)
            break;
        items.remove_prefix(amp + 1);
    }
    return QueryURLRequest{q.value_or(""), location.value_or("")};
}

} // namespace tarnivo

/*
 * Splits and builds URLs as plain text, byte by byte, without a URL class. The scheme scan decides
 * whether a text counts as a URL, and the path reader builds on it. fileURLText() escapes what
 * urlPath() would otherwise cut off or decode, so an absolute path survives the round trip.
 */
#include "sidebar/URLText.h"

#include <cctype>

namespace tarnivo {

namespace {

std::size_t schemeLength(std::string_view text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':')
            return i;
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

bool isValidURL(std::string_view text)
{
    return schemeLength(text) > 0;
}

std::string urlPath(std::string_view url)
{
    std::size_t scheme = schemeLength(url);
    if (scheme == 0)
        return {};
    std::string_view rest = url.substr(scheme + 1);
    if (rest.starts_with("//")) {
        // The search starts behind "//", so the host is skipped: "//host/a" leaves "/a", and
        // "//host" leaves nothing.
        auto slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // Cut before decoding, so an escaped "%3F" stays in the path as "?".
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // An incomplete or non-hex escape, such as a final "%2", is copied as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
            path += char(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

std::string fileURLText(std::string_view path, bool isDirectory)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 128 && std::isalnum(c)) || std::string_view("/-._~!$&'()*+,;=:@").find(char(c)) != std::string_view::npos) {
            url += char(c);
        } else {
            url += '%';
            // The high four bits, then the low four: a space, 0x20, gives "%20".
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    if (isDirectory && !url.ends_with('/'))
        url += '/';
    return url;
}

} // namespace tarnivo

/*
 * Turns folder paths into file URLs and file URLs back into paths, byte by byte, refusing
 * malformed text with none.
 */
#include "caches/index/FileURL.h"

#include <cctype>
#include <string_view>

namespace tarnivo {

std::string folderURLText(const std::filesystem::path& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos)
            text += static_cast<char>(c);
        else {
            text += '%';
            // The high four bits come first: a space, 0x20, becomes %20, and a two-byte UTF-8
            // letter becomes two escapes.
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    if (text.back() != '/')
        text += '/';
    return text;
}

std::optional<std::filesystem::path> pathOfFileURL(std::string_view text)
{
    constexpr std::string_view scheme = "file://";
    if (!text.starts_with(scheme))
        return std::nullopt;
    text.remove_prefix(scheme.size());
    // Nine characters go, not ten, so the slash that starts the path stays.
    if (text.starts_with("localhost/"))
        text.remove_prefix(9);
    if (!text.starts_with('/'))
        return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // An escape needs two digits after the percent sign, so text ending in %4 is refused.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        path += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    // A decoded %00 would cut the path short in system calls.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    // The size test keeps the root folder as a single slash.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return std::filesystem::path(path);
}

} // namespace tarnivo

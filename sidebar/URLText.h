#pragma once

#include <string>
#include <string_view>

namespace tarnivo {

// URLs of stored lists, as text.

// Whether the text is an absolute URL: a scheme (a letter, then letters, digits, "+", "-" or ".") and ":".
bool isValidURL(std::string_view text);
// The path of the URL with percent escapes decoded ("/a b" of "file:///a%20b"); empty without one.
std::string urlPath(std::string_view url);
// The file URL of an absolute path, percent-escaped; a folder's ends in "/".
std::string fileURLText(std::string_view path, bool isDirectory);

} // namespace tarnivo

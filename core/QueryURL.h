#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// What a "tarnivo:" URL asks for: a search for `query` in the location named `locationName`
// ("tarnivo:?q=report&location=Home"). The text comes from outside the program: it is only ever
// typed into a query window, never run.
struct QueryURLRequest {
    std::string query;
    std::string locationName;
    bool operator==(const QueryURLRequest&) const = default;
};

// The request of a URL text that begins with "tarnivo:" (lower case); none for any other text, a text
// that is not a valid URL, or a query whose escapes do not decode to UTF-8. Items are compared by
// exact name, the first of a repeated name counts, an item without "=" has the empty value, and a
// "+" stays a "+".
std::optional<QueryURLRequest> parseQueryURL(std::string_view text);

} // namespace tarnivo

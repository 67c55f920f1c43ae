/*
 * Strips "**" markers from a text and works out the byte range to select, falling back to a search
 * for a given portion.
 */
#include "query/QueryTextSelection.h"

namespace tarnivo {

QueryTextSelection QueryTextSelection::withAutoSelect(const std::string& text, const std::string& portion)
{
    static const std::string marker = "**";
    const auto first = text.find(marker);
    const auto second = first == std::string::npos ? first : text.find(marker, first + marker.size());
    if (second != std::string::npos) {
        std::string stripped;
        for (std::size_t at = 0; at < text.size();) {
            const auto next = text.find(marker, at);
            stripped += text.substr(at, next == std::string::npos ? std::string::npos : next - at);
            at = next == std::string::npos ? text.size() : next + marker.size();
        }
        // "find **name** now" has markers at 5 and 11, so the selection starts at 5 with length 11
        // - 5 - 2 = 4. No marker precedes the first, so its offset also holds in the stripped
        // text.
        return {stripped, Range{first, second - first - marker.size()}};
    }
    // Searching for an empty portion would succeed at 0 and give an empty selection instead of
    // none.
    if (portion.empty())
        return {text, std::nullopt};
    const auto found = text.find(portion);
    return {text, found == std::string::npos ? std::nullopt : std::optional<Range>(Range{found, portion.size()})};
}

} // namespace tarnivo

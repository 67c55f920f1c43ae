#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// The plain text of an RTF document: control words for breaks, tabs and special characters,
// \uN with its \ucN fallback skipped, \'hh decoded in the document's code page, and destinations
// that hold no body text (font and colour tables, pictures, \* groups...) skipped. Absent for text
// that does not start an RTF group or nests groups deeper than `maxNesting`.
struct RTFReader {
    static constexpr int maxNesting = 200;
    static std::optional<std::string> plainText(std::string_view rtf);
};

} // namespace tarnivo

#pragma once

#include <optional>
#include <span>
#include <string>

namespace tarnivo {

// The text of an HTML page, decoded in the page's declared encoding (UTF-8 when none is declared),
// with scripts and styles left out, whitespace trimmed and every run of whitespace one blank.
// Nothing is loaded from the network, and no tree of the page is built, so its shape costs no memory
// and a text of any length is read whole. Absent for an empty page.
struct HTMLReader {
    static std::optional<std::string> text(std::span<const std::uint8_t> html);
};

} // namespace tarnivo

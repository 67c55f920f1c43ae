#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace tarnivo::FilePeek {

struct Hex {
    std::string text;
    bool operator==(const Hex&) const = default;
};
struct Empty {
    bool operator==(const Empty&) const = default;
};
struct Unreadable {
    bool operator==(const Unreadable&) const = default;
};
// What one peek found: the dump of the first bytes, a file that gave none, or one that can't be read.
using Content = std::variant<Hex, Empty, Unreadable>;

inline constexpr std::size_t peekBytes = 1024;

// The first peekBytes of a regular file, in one read; anything else (a FIFO or a device, which could
// block, a folder, a missing file) is unreadable. Blocks for one read: call it off the main thread.
Content read(const std::string& path);

// Rows of 16 bytes: the bytes as lower-case hexadecimal digits without separators, filled with spaces
// to 47 columns, a line feed, then each byte's character (space to tilde, "." for any other) with a
// space between them; rows joined by line feeds, none at the end.
std::string hexDump(std::span<const std::uint8_t> bytes);

} // namespace tarnivo::FilePeek

/*
 * Writes a whole TIFF file into a string in one pass: header, a single directory, the four sample
 * depths, then the pixels unchanged. The offsets are fixed at compile time, so the order of
 * writing must match them exactly.
 */
#include "network/peer/TiffImage.h"

#include <cstdint>

namespace tarnivo {

namespace {

void put16(std::string& out, std::uint16_t value)
{
    out += char(value & 0xFF);
    out += char(value >> 8);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, std::uint16_t(value & 0xFFFF));
    put16(out, std::uint16_t(value >> 16));
}

} // namespace

std::string tiffRepresentation(int width, int height, std::string_view rgba)
{
    if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
        return {};
    enum Type : std::uint16_t { shortType = 3, longType = 4 };
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    // Must equal the number of rows in the table, as the offsets below build on it.
    constexpr std::uint32_t entries = 11;
    constexpr std::uint32_t directory = 8;
    // The directory takes a 2-byte count, 12 bytes per entry and a 4-byte link: 8 + 2 + 132 + 4 =
    // 146. The depths fill 8 more bytes, so pixels start at 154.
    constexpr std::uint32_t bitsPerSample = directory + 2 + entries * 12 + 4;
    constexpr std::uint32_t pixels = bitsPerSample + 4 * 2;
    // TIFF wants entries in ascending tag order.
    const Entry table[entries] = {
        {256, longType, 1, std::uint32_t(width)},
        {257, longType, 1, std::uint32_t(height)},
        {258, shortType, 4, bitsPerSample},
        {259, shortType, 1, 1}, // no compression
        {262, shortType, 1, 2}, // RGB
        {273, longType, 1, pixels},
        {277, shortType, 1, 4},
        {278, longType, 1, std::uint32_t(height)},
        {279, longType, 1, std::uint32_t(rgba.size())},
        {284, shortType, 1, 1}, // samples interleaved
        {338, shortType, 1, 2}, // the fourth sample is unassociated alpha
    };
    std::string out = "II*";
    out += '\0';
    put32(out, directory);
    put16(out, entries);
    for (const Entry& e : table) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        // A single short sits in the first two bytes of the value field. Four shorts do not fit in
        // its four bytes, so that entry holds their offset.
        if (e.type == shortType && e.count == 1) {
            put16(out, std::uint16_t(e.value));
            put16(out, 0);
        } else {
            put32(out, e.value);
        }
    }
    put32(out, 0); // no further directory
    for (int sample = 0; sample < 4; ++sample)
        put16(out, 8);
    out.append(rgba);
    return out;
}

} // namespace tarnivo

#include "content/CRC32.h"

#include <zlib.h>

namespace tarnivo {

std::uint32_t CRC32::checksum(std::span<const std::uint8_t> bytes, std::uint32_t previous)
{
    // zlib's crc32 is exactly this checksum (0 its start); feed it in pieces its length type can hold.
    uLong crc = previous;
    while (!bytes.empty()) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = crc32(crc, bytes.data(), n);
        bytes = bytes.subspan(n);
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace tarnivo

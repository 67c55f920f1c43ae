#pragma once

#include <cstdint>
#include <span>

namespace tarnivo {

// The CRC-32 that zip uses (reflected polynomial 0xEDB88320, all-ones start, final complement).
struct CRC32 {
    // The checksum of `bytes`, or with `previous` the checksum of what it covered followed by `bytes`.
    static std::uint32_t checksum(std::span<const std::uint8_t> bytes, std::uint32_t previous = 0);
};

} // namespace tarnivo

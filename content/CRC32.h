#pragma once

#include <cstdint>
#include <span>

namespace tarnivo {

// The CRC-32 that zip uses (reflected polynomial 0xEDB88320, all-ones start, final complement).
struct CRC32 {
    static std::uint32_t checksum(std::span<const std::uint8_t> bytes);
};

} // namespace tarnivo

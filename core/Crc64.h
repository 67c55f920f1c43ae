#pragma once

#include <cstdint>
#include <string_view>

namespace tarnivo {

// CRC-64/ECMA-182 of the text's UTF-8 bytes (no reflection, no final xor), read as signed.
// The search manager keys the paths it has already passed on by this value.
std::int64_t crc64(std::string_view text) noexcept;
// The checksum of a text whose beginning had `checksumSoFar` and whose rest is `text`: the checksums of
// the prefixes of one path are taken in one pass.
std::int64_t crc64(std::string_view text, std::int64_t checksumSoFar) noexcept;

} // namespace tarnivo

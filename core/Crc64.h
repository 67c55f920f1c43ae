#pragma once

#include <cstdint>
#include <string_view>

namespace tarnivo {

// CRC-64/ECMA-182 of the text's UTF-8 bytes (no reflection, no final xor), read as signed.
// The search manager keys the paths it has already passed on by this value.
std::int64_t crc64(std::string_view text) noexcept;

} // namespace tarnivo

#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarnivo {

// Compact byte form of 32-bit id lists used by legacy cache files: an empty list, one small value
// in one or two bytes, or runs of values of one width (marker byte = width, count byte, values
// most significant byte first).
std::vector<std::uint8_t> storePacked(const std::vector<std::uint32_t>& values);

// Never fails: damaged or truncated input gives an empty list.
std::vector<std::uint32_t> unpackStored(std::span<const std::uint8_t> data);

// Delta coding applied to increasing id lists before packing.
std::vector<std::int64_t> differential(const std::vector<std::int64_t>& values);
std::vector<std::int64_t> inverseDifferential(const std::vector<std::int64_t>& values);

// Packs ids after delta coding; unpacks and undoes the delta coding. A decoded list whose
// running sums leave the 32-bit range is damaged and reads as empty.
std::vector<std::uint8_t> storePackedDeltas(const std::vector<std::uint32_t>& ids);
std::vector<std::uint32_t> unpackStoredDeltas(std::span<const std::uint8_t> data);

} // namespace tarnivo

#include "core/Crc64.h"

#include <array>

namespace tarnivo {
namespace {

constexpr std::uint64_t kPolynomial = 0x42F0E1EBA9EA3693ULL;

constexpr std::array<std::uint64_t, 256> makeTable()
{
    std::array<std::uint64_t, 256> table{};
    for (std::uint64_t byte = 0; byte < 256; ++byte) {
        std::uint64_t reg = byte << 56;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & (1ULL << 63)) ? (reg << 1) ^ kPolynomial : reg << 1;
        table[byte] = reg;
    }
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::int64_t crc64(std::string_view text) noexcept
{
    std::uint64_t reg = 0;
    for (unsigned char c : text)
        reg = kTable[((reg >> 56) ^ c) & 0xFF] ^ (reg << 8);
    return static_cast<std::int64_t>(reg);
}

} // namespace tarnivo

/*
 * Computes a 64-bit CRC, highest bit first, from tables built at compile time: eight bytes per
 * step, then the remainder singly. The register starts at the given checksum and is returned
 * without a final inversion, so a text can be fed in pieces, each call taking the previous result.
 */
#include "core/Crc64.h"

#include <array>

namespace tarnivo {
namespace {

constexpr std::uint64_t kPolynomial = 0x42F0E1EBA9EA3693ULL;

// Table k advances a byte through k further zero bytes, so that eight bytes are taken in one step.
constexpr std::array<std::array<std::uint64_t, 256>, 8> makeTables()
{
    std::array<std::array<std::uint64_t, 256>, 8> tables{};
    for (std::uint64_t byte = 0; byte < 256; ++byte) {
        std::uint64_t reg = byte << 56;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & (1ULL << 63)) ? (reg << 1) ^ kPolynomial : reg << 1;
        // Byte 1 reaches bit 63 after seven shifts and the eighth leaves the polynomial itself, so
        // tables[0][1] == kPolynomial.
        tables[0][byte] = reg;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t byte = 0; byte < 256; ++byte) {
            const std::uint64_t previous = tables[k - 1][byte];
            tables[k][byte] = tables[0][previous >> 56] ^ (previous << 8);
        }
    return tables;
}

constexpr auto kTables = makeTables();

} // namespace

std::int64_t crc64(std::string_view text) noexcept
{
    return crc64(text, 0);
}

std::int64_t crc64(std::string_view text, std::int64_t checksumSoFar) noexcept
{
    auto reg = static_cast<std::uint64_t>(checksumSoFar);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    for (; left >= 8; left -= 8, bytes += 8) {
        std::uint64_t x = reg;
        // Placed by shifts, first byte highest, so the result does not depend on the host's byte
        // order.
        for (int i = 0; i < 8; ++i)
            x ^= static_cast<std::uint64_t>(bytes[i]) << (56 - 8 * i);
        // The first byte has seven more behind it, hence table 7; the last has none, hence table
        // 0.
        reg = kTables[7][x >> 56] ^ kTables[6][(x >> 48) & 0xFF] ^ kTables[5][(x >> 40) & 0xFF] ^
              kTables[4][(x >> 32) & 0xFF] ^ kTables[3][(x >> 24) & 0xFF] ^ kTables[2][(x >> 16) & 0xFF] ^
              kTables[1][(x >> 8) & 0xFF] ^ kTables[0][x & 0xFF];
    }
    for (; left > 0; --left, ++bytes)
        reg = kTables[0][((reg >> 56) ^ *bytes) & 0xFF] ^ (reg << 8);
    return static_cast<std::int64_t>(reg);
}

} // namespace tarnivo

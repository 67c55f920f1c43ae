#include "query/Munge.h"

#include <algorithm>
#include <array>

namespace tarnivo {

namespace {

constexpr std::array<std::uint64_t, 26> table = {
    0xDF322A1422D00E17ULL, 0xB1CB18167D85957CULL, 0x0725460B8CE504DBULL, 0x5BB7FB0FD8D9015BULL,
    0x57FFBBAAECA05990ULL, 0xCE9C02E4AAFBE062ULL, 0x0C6E3438C63BE5A9ULL, 0x0583542F4CD5513DULL,
    0x4C3176236DE8809AULL, 0xE35FD989B0218AC8ULL, 0xF3C18C1B55270A2CULL, 0xDDE53F64B9A51B5FULL,
    0x89E32949B3995201ULL, 0x2E432CD44EDBEA59ULL, 0x2823213CB38EB51CULL, 0x8A1E6F910951F549ULL,
    0xD4960B4DE48E224BULL, 0x5FBD48DA8157E056ULL, 0x6FB7FB492F5FCA05ULL, 0x1A306CE29F4A1D58ULL,
    0x4669D2723A604F08ULL, 0xDB4B4019D184DF29ULL, 0x04184A04F387583BULL, 0x233308A8C7209DEDULL,
    0x1900011F20C187C3ULL, 0x012E4E3FA801987EULL};

} // namespace

std::string Munge::munge(const std::string& data, std::optional<std::size_t> maxBytes,
                         std::uint64_t multiplier)
{
    std::string copy = data;
    std::size_t words = copy.size() / 8;
    if (maxBytes)
        words = std::min(words, *maxBytes / 8);
    std::size_t k = 0;
    for (std::size_t i = 0; i < words; ++i) {
        unsigned char* p = reinterpret_cast<unsigned char*>(copy.data()) + i * 8;
        std::uint64_t word = 0;
        for (int b = 0; b < 8; ++b)
            word |= static_cast<std::uint64_t>(p[b]) << (8 * b);
        word ^= table[k] * multiplier;
        for (int b = 0; b < 8; ++b)
            p[b] = static_cast<unsigned char>(word >> (8 * b));
        k = (k + 1) % table.size();
    }
    return copy;
}

} // namespace tarnivo

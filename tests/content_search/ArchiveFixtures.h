/*
 * Builds tar archives and AppleDouble files as byte strings in memory, so tests can give readers
 * exact and even malformed input. tarWith writes each TarMember as a header from tarHeader, its
 * data and zero padding; paxPathMember makes a member that goes directly before the one it
 * renames. Nothing is validated, and overlong fields are cut to their width.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarnivo::test {

// One tar header block and its padded data.
struct TarMember {
    // Cut at 100 bytes in the header; a longer path needs prefix or a preceding paxPathMember.
    std::string name;
    std::string data;
    char flag = '0';
    std::string prefix;
    bool posix = true;
    bool base256Size = false;
    std::string sizeField; // written as is when set
};

// Fields sit at fixed offsets in a 512-byte block of zeros, so what isn't written stays NUL. For
// the size, sizeField wins over base256Size, which wins over plain octal.
inline std::string tarHeader(const TarMember& m)
{
    std::string h(512, '\0');
    std::memcpy(h.data(), m.name.data(), std::min<std::size_t>(m.name.size(), 100));
    if (!m.sizeField.empty()) {
        std::memcpy(h.data() + 124, m.sizeField.data(), std::min<std::size_t>(m.sizeField.size(), 12));
    } else if (m.base256Size) {
        // The set top bit announces a binary size, stored big-endian in the remaining 11 bytes:
        // 300 ends in 0x01 0x2C.
        h[124] = static_cast<char>(0x80);
        std::uint64_t size = m.data.size();
        for (int i = 11; i >= 1; --i, size >>= 8)
            h[124 + i] = static_cast<char>(size & 0xFF);
    } else {
        // Eleven octal digits and snprintf's NUL fill the 12 bytes exactly; 5 bytes of data give
        // "00000000005".
        std::snprintf(h.data() + 124, 12, "%011o", static_cast<unsigned>(m.data.size()));
    }
    std::snprintf(h.data() + 136, 12, "%011o", 1700000000u);
    h[156] = m.flag;
    if (m.posix) {
        // The literal is split so that the zeros after \0 aren't read as part of the octal escape.
        std::memcpy(h.data() + 257, "ustar\0" "00", 8);
    } else {
        std::memcpy(h.data() + 257, "ustar  ", 8);
    }
    std::memcpy(h.data() + 345, m.prefix.data(), std::min<std::size_t>(m.prefix.size(), 155));
    return h;
}

inline std::string tarWith(const std::vector<TarMember>& members, bool end = true)
{
    std::string tar;
    for (const auto& m : members) {
        tar += tarHeader(m);
        tar += m.data;
        // The outer remainder avoids a whole extra block: 5 bytes get 507 of padding, 512 get
        // none.
        tar.append((512 - m.data.size() % 512) % 512, '\0');
    }
    if (end)
        tar.append(1024, '\0');
    return tar;
}

// A pax extended header giving `path` to the next member.
inline TarMember paxPathMember(const std::string& path)
{
    // The length counts its own digits. For path "a" the record is 8 bytes and 9 fits at once; for
    // "ab" it is 9, so 10 fails (2 + 9 = 11) and 11 holds.
    std::string record = " path=" + path + "\n";
    std::size_t length = record.size() + 1;
    while (std::to_string(length).size() + record.size() != length)
        ++length;
    return TarMember{"PaxHeader", std::to_string(length) + record, 'x'};
}

// An AppleDouble file holding Finder information and a resource fork.
inline std::string appleDouble(const std::string& finderInfo, const std::string& resourceFork)
{
    // The explicit length is needed because the literal begins with a NUL.
    std::string d = std::string("\x00\x05\x16\x07", 4) + std::string(20, '\0');
    const auto u16 = [](unsigned v) { return std::string{char(v >> 8), char(v & 0xFF)}; };
    const auto u32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    d += u16(2);
    // The fixed part is 4 + 20 + 2 = 26 bytes and the two entries take 12 each, so data starts at
    // 50. With 32 bytes of Finder information the fork starts at 82.
    const std::uint32_t first = 26 + 24;
    d += u32(9) + u32(first) + u32(static_cast<std::uint32_t>(finderInfo.size()));
    d += u32(2) + u32(first + static_cast<std::uint32_t>(finderInfo.size())) +
         u32(static_cast<std::uint32_t>(resourceFork.size()));
    return d + finderInfo + resourceFork;
}

} // namespace tarnivo::test

#include "core/Crc64.h"

#include <gtest/gtest.h>

namespace tarnivo {

TEST(Crc64, MatchesCatalogueValues)
{
    struct Case {
        const char* text;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"123456789", static_cast<std::int64_t>(0x6C40DF5F0B497347ULL)},
        {"/", -3441179969441864438LL},
        // Longer than one eight-byte step, with a tail.
        {"/home/user/Documents/alpha_beta_report 2024.txt", 581005946398184811LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crc64(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Crc64, ContinuesFromTheChecksumOfABeginning)
{
    const std::string_view path = "/home/user/Documents/alpha_beta_report 2024.txt";
    for (const std::size_t cut : {0, 1, 7, 8, 9, 20, 46, 47})
        EXPECT_EQ(crc64(path.substr(cut), crc64(path.substr(0, cut))), crc64(path)) << cut;
}

TEST(Crc64, ChecksumsUtf8BytesOfNonAscii)
{
    // "é" is C3 A9 in UTF-8; the checksum reads those two bytes, not a code point.
    EXPECT_EQ(crc64("\xC3\xA9"), crc64(std::string_view("\xC3\xA9", 2)));
    EXPECT_NE(crc64("\xC3\xA9"), crc64("e"));
}

} // namespace tarnivo

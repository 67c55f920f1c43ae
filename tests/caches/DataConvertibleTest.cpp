/*
 * Pins the byte form of each tested type in both directions: asData turns a value into bytes, and
 * read() goes back through fromData, which yields nothing for bytes that don't fit. Records
 * already on disk depend on these exact bytes.
 */
#include "caches/DataConvertible.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Bytes = std::vector<std::uint8_t>;

template <typename T> std::optional<T> read(const Bytes& b)
{
    return DataConvertible<T>::fromData(b);
}

TEST(DataConvertible, EncodingsAreTheFileFormat)
{
    // Integers go low byte first: 258 is 0x0102, so 02 comes before 01.
    EXPECT_EQ(asData(std::uint32_t(258)), (Bytes{0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(read<std::uint32_t>({0x02, 0x01, 0x00, 0x00}), 258u);
    EXPECT_FALSE(read<std::uint32_t>({0x02, 0x01, 0x00}));
    EXPECT_EQ(asData(std::int64_t(-2)), (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(asData(1.0), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(asData(1.0f), (Bytes{0, 0, 0x80, 0x3F}));
    // Eight zero bytes stand for this instant, so stored times count from here and not from the
    // clock's own epoch.
    const auto reference = std::chrono::system_clock::time_point(std::chrono::seconds(978307200));
    EXPECT_EQ(asData(reference), Bytes(8, 0));
    EXPECT_EQ(read<std::chrono::system_clock::time_point>(Bytes(8, 0)), reference);
    EXPECT_EQ(asData(std::string("Wabc")), (Bytes{0x57, 0x61, 0x62, 0x63}));
    EXPECT_EQ(asData(true), Bytes{1});
    EXPECT_EQ(read<bool>({0x02}), true);
    EXPECT_EQ(read<bool>({0x00}), false);
}

TEST(DataConvertible, WrongBytesReadAsAbsent)
{
    EXPECT_EQ(read<std::string>({}), std::string());
    EXPECT_EQ(read<Bytes>({}), Bytes{});
    EXPECT_FALSE(read<std::int64_t>({}));
    EXPECT_FALSE(read<bool>({}));
    EXPECT_FALSE(read<double>({}));
    EXPECT_FALSE(read<std::int32_t>(Bytes(8, 0)));
    EXPECT_FALSE(read<std::int64_t>(Bytes(4, 0)));
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte. The string read
    // therefore fails, while a raw byte read returns the same input unchanged.
    const Bytes notUTF8 = {0x61, 0xC3, 0x28};
    EXPECT_FALSE(read<std::string>(notUTF8));
    EXPECT_EQ(read<Bytes>(notUTF8), notUTF8);
    EXPECT_FALSE(read<std::string>({0xED, 0xA0, 0x80})); // a surrogate
    EXPECT_FALSE(read<std::string>({0xC0, 0x80}));       // overlong
    EXPECT_EQ(read<std::string>({0xC3, 0xA9}), "\xC3\xA9");
}

} // namespace
} // namespace tarnivo

/*
 * Compares byteCountFileText with the expected text for sizes from zero to the largest 64-bit
 * value.
 */
#include "core/ByteCountFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarnivo {
namespace {

TEST(ByteCountFormatter, DecimalUnitsAsFileSizes)
{
    // Halves round up (1499 gives 1 KB, 1500 gives 2 KB), and megabytes show up to one decimal,
    // larger units up to two.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"}, // rounds up into the next unit
        {1'000'000, "1 MB"},
        {1'234'567, "1.2 MB"},
        {1'250'000'000, "1.25 GB"},
        {2'000'000'000, "2 GB"},
        {1'234'567'890'123, "1.23 TB"},
        {UINT64_MAX, "18.45 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(byteCountFileText(bytes), text) << bytes;
}

} // namespace
} // namespace tarnivo

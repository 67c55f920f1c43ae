/*
 * Fixes the packed form of number lists. A list becomes runs, each with a marker for the bytes per
 * number, a count and the numbers with the high byte first; one small number alone is stored bare.
 * The delta functions put differences in front of the same packing, so rising ids stay small.
 */
#include "caches/PackedNumberList.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarnivo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

TEST(PackedNumberList, EncodesTheDocumentedLayouts)
{
    // The count is a single byte, so 300 equal numbers split into runs of 255 and 45 (0x2D).
    Bytes threeHundredOnes = {0x01, 0xFF};
    threeHundredOnes.insert(threeHundredOnes.end(), 255, 0x01);
    threeHundredOnes.insert(threeHundredOnes.end(), {0x01, 0x2D});
    threeHundredOnes.insert(threeHundredOnes.end(), 45, 0x01);
    // A wider number starts a new run, as in {5, 300}, but a narrower one doesn't: in {300, 5} the
    // 5 takes two bytes, 00 05. A run needs at least three bytes, so a record of one or two bytes
    // can only be a bare number.
    const struct {
        Ids list;
        Bytes packed;
    } cases[] = {
        {{}, {}},
        {{200}, {0xC8}},
        {{300}, {0x01, 0x2C}},
        {{70000}, {0x03, 0x01, 0x01, 0x11, 0x70}},
        {{16777216}, {0x04, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {{1, 2, 3}, {0x01, 0x03, 0x01, 0x02, 0x03}},
        {{5, 300}, {0x01, 0x01, 0x05, 0x02, 0x01, 0x01, 0x2C}},
        {{300, 5}, {0x02, 0x02, 0x01, 0x2C, 0x00, 0x05}},
        {Ids(300, 1), threeHundredOnes},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storePacked(c.list), c.packed) << "list of " << c.list.size();
        EXPECT_EQ(unpackStored(c.packed), c.list) << "list of " << c.list.size();
    }
}

TEST(PackedNumberList, DamagedInputReadsAsEmpty)
{
    // Damage anywhere voids the whole list: the second run's marker 0 also discards the 7 and 9
    // already read.
    const struct {
        Bytes packed;
        Ids expected;
    } cases[] = {
        {{0x01, 0x01, 0x05}, {5}},
        {{0x05, 0x01, 0x00}, {}},                         // marker 5
        {{0x01, 0x02, 0x07, 0x09, 0x00, 0x02}, {}},       // second run with marker 0
        {{0x01, 0x05, 0x01}, {}},                         // count runs past the end
        {{0x04, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00}, {}}, // values run past the end
        {{0x01, 0x01, 0x05, 0x02}, {}},                   // a run header cut short
        {{0x02, 0x00, 0x01, 0x01, 0x07}, {7}},            // a count of 0 is accepted
    };
    for (const auto& c : cases)
        EXPECT_EQ(unpackStored(c.packed), c.expected);
}

// The first number is kept as it is and later ones as steps, so 5, 300 becomes 5, 295. In the last
// case 4294967295 plus 2 exceeds 32 bits, and the result is empty instead of wrapping round to 1.
TEST(PackedNumberList, DeltaCoding)
{
    EXPECT_EQ(differential({5, 300}), (std::vector<std::int64_t>{5, 295}));
    EXPECT_EQ(inverseDifferential({5, 295}), (std::vector<std::int64_t>{5, 300}));
    EXPECT_EQ(differential({7}), (std::vector<std::int64_t>{7}));
    EXPECT_EQ(inverseDifferential({}), (std::vector<std::int64_t>{}));
    EXPECT_EQ(storePackedDeltas({1, 2, 3}), (Bytes{0x01, 0x03, 0x01, 0x01, 0x01}));
    EXPECT_EQ(unpackStoredDeltas(Bytes{0x01, 0x03, 0x01, 0x01, 0x01}), (Ids{1, 2, 3}));
    // Running sums beyond 32 bits come from a damaged record.
    EXPECT_EQ(unpackStoredDeltas(Bytes{0x04, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02}), Ids{});
}

} // namespace
} // namespace tarnivo

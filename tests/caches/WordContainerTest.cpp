/*
 * Checks how a word's documents and their counts are kept in memory and turned into a stored
 * record and back. A container starts either from one document or from a record, which it decodes
 * at once or on first need. Additions saturate at the 16-bit limit, and unreadable records give an
 * empty container instead of an error.
 */
#include "caches/WordContainer.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Usage = std::map<std::uint32_t, std::uint16_t>;

// Writing and reading are both compared with these fixed bytes, so a layout change made alike on
// both sides still fails.
const Bytes fiveAndThreeHundred = {0x07, 0x00, 0x00, 0x00, 0x01, 0x01, 0x05, 0x02, 0x01, 0x01,
                                   0x27, 0x04, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00};

TEST(WordContainer, RecordLayoutRoundTrips)
{
    WordContainer built("cat", 5, 2);
    built.add(300, 0); // a new document is stored with occurrences + 1
    EXPECT_EQ(built.dataToStore(), fiveAndThreeHundred);

    WordContainer loaded("cat", fiveAndThreeHundred, true);
    EXPECT_EQ(loaded.documentsAndUsage(), (Usage{{5, 2}, {300, 1}}));
    EXPECT_EQ(loaded.documents(), (std::vector<std::uint32_t>{5, 300}));

    WordContainer empty("cat", Bytes(8, 0), true);
    EXPECT_TRUE(empty.documentsAndUsage().empty());
    // Removing a document that isn't there changes nothing.
    empty.remove({7});
    EXPECT_EQ(empty.dataToStore(), Bytes(8, 0));
}

TEST(WordContainer, CountsAddAndSaturate)
{
    WordContainer c("w", 7, 3);
    // A new document gets its occurrences plus one, so 3 becomes 4; a known one gets the plain
    // sum, 3 + 3 = 6.
    c.add(8, 3);
    EXPECT_EQ(c.documentsAndUsage(), (Usage{{7, 3}, {8, 4}}));
    c.add(7, 3);
    EXPECT_EQ(c.documentsAndUsage().at(7), 6);

    WordContainer big("w", 1, 70000);
    EXPECT_EQ(big.documentsAndUsage().at(1), 65535);
    WordContainer near("w", 1, 65530);
    // 65530 + 10 is 65540, which would wrap to 4 in 16 bits; the count stops at 65535.
    near.add(1, 10);
    EXPECT_EQ(near.documentsAndUsage().at(1), 65535);
}

TEST(WordContainer, DamagedRecordsLoadEmptyWithoutReadingPastTheEnd)
{
    const Bytes cases[] = {
        {0x04, 0x00, 0x00, 0x00, 0x01, 0x02, 0x04, 0x00, 0x04, 0x00, 0x00, 0x00, 1, 0, 1, 0}, // ids 4, 4
        {0xFF, 0x00, 0x00, 0x00, 0x01},                               // P past the end
        {0x01, 0x00, 0x00, 0x00, 0x05, 0x09, 0x00, 0x00, 0x00, 0x01}, // C past the end
        {0x07, 0x00},                                                 // no length
        {},
    };
    for (const Bytes& record : cases) {
        WordContainer c("w", record, true);
        EXPECT_TRUE(c.documentsAndUsage().empty());
    }
    // A count section shorter than the ids drops the documents without counts.
    const Bytes shortCounts = {0x04, 0x00, 0x00, 0x00, 0x01, 0x02, 0x05,
                               0x01, 0x02, 0x00, 0x00, 0x00, 0x09, 0x00};
    // Unlike the records above, this one is partly usable: document 5 keeps its count of 9.
    WordContainer c("w", shortCounts, true);
    EXPECT_EQ(c.documentsAndUsage(), (Usage{{5, 9}}));
}

TEST(WordContainer, StaysUndecodedUntilNeeded)
{
    WordContainer c("w", fiveAndThreeHundred, false);
    // An empty removal needs no decoding; removing 5 does, because the remaining documents must be
    // known.
    c.remove({});
    EXPECT_FALSE(c.isLoaded());
    c.remove({5});
    EXPECT_TRUE(c.isLoaded());
    EXPECT_EQ(c.documents(), (std::vector<std::uint32_t>{300}));
}

TEST(WordContainer, EqualAndOrderedByWord)
{
    // Only the word is compared, so equality says nothing about whether documents or counts
    // differ.
    EXPECT_EQ(WordContainer("a", 1, 1), WordContainer("a", 2, 9));
    EXPECT_LT(WordContainer("a", 1, 1), WordContainer("b", 1, 1));
}

} // namespace
} // namespace tarnivo

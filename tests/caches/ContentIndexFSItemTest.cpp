/*
 * Checks the byte record of ContentIndexFSItem in both directions, along with its equality and
 * hash. One literal record is the reference: the first test ties it to the item from abc(), and
 * the others shorten or alter it to see what fromData still accepts.
 */
#include "caches/ContentIndexFSItem.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tarnivo {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes abcRecord = {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x61, 0x62, 0x63,
                         0x01, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Must stay in step with abcRecord, field by field, since the two are compared.
ContentIndexFSItem abc()
{
    ContentIndexFSItem item;
    item.fsid = 7;
    item.parentID = 0;
    item.type = ContentIndexFSItem::Types::file;
    item.name = "abc";
    item.creationDate = 0;
    item.modificationDate = 0;
    item.version = 1;
    item.size = 5;
    return item;
}

TEST(ContentIndexFSItem, RecordMatchesTheFileFormat)
{
    // Compared with literal bytes, because a round trip alone would still pass if writer and
    // reader changed together.
    EXPECT_EQ(abc().asData(), abcRecord);
    const auto read = ContentIndexFSItem::fromData(abcRecord);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "abc");
    EXPECT_EQ(read->size, 5);
    EXPECT_EQ(read->version, 1);
    EXPECT_EQ(read->type, ContentIndexFSItem::Types::file);
}

TEST(ContentIndexFSItem, ShortRecordsKeepWhatTheyHold)
{
    // 22 bytes end right after the name. Version and size then get their fallbacks, 0 and -1; the
    // 23rd byte below adds the version only.
    const auto noVersion = ContentIndexFSItem::fromData(std::span(abcRecord).first(22));
    ASSERT_TRUE(noVersion);
    EXPECT_EQ(noVersion->version, 0);
    EXPECT_EQ(noVersion->size, -1);
    const auto noSize = ContentIndexFSItem::fromData(std::span(abcRecord).first(23));
    ASSERT_TRUE(noSize);
    EXPECT_EQ(noSize->version, 1);
    EXPECT_EQ(noSize->size, -1);
}

TEST(ContentIndexFSItem, RefusesBadRecords)
{
    // asData writes bad names without complaint, so the refusal has to come from fromData.
    auto withName = [](const std::string& name) {
        ContentIndexFSItem item = abc();
        item.name = name;
        return item.asData();
    };
    Bytes badType = abcRecord;
    badType[8] = 2;
    Bytes zeroLength = abcRecord;
    zeroLength[17] = 0;
    Bytes longName = abcRecord;
    // The name starts at byte 19 of 31, so only 12 bytes are left for a claimed length of 40.
    longName[17] = 40;
    Bytes badUTF8 = abcRecord;
    // 0xFF occurs in no valid UTF-8 text.
    badUTF8[19] = 0xFF;
    const struct {
        const char* what;
        Bytes record;
    } cases[] = {
        {"type byte 2", badType},
        {"name length 0", zeroLength},
        {"name past the end", longName},
        {"name not UTF-8", badUTF8},
        {"id counter", Bytes{0x01, 0x00, 0x00, 0x00}},
        {"empty", Bytes{}},
        {"slash in the name", withName("../etc")},
        {"dot", withName(".")},
        {"dot dot", withName("..")},
        {"a/b", withName("a/b")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ContentIndexFSItem::fromData(c.record)) << c.what;
    // Only the exact names "." and ".." are refused, not every name that starts with dots.
    EXPECT_TRUE(ContentIndexFSItem::fromData(withName("..hidden")));
}

TEST(ContentIndexFSItem, EqualByID)
{
    ContentIndexFSItem a = abc(), b = abc();
    b.name = "other";
    EXPECT_EQ(a, b);
    // The set also needs equal items to hash alike, so the hash may depend on nothing but the ID.
    EXPECT_EQ(std::unordered_set<ContentIndexFSItem>({a, b}).size(), 1u);
}

} // namespace
} // namespace tarnivo

/*
 * Runs the content index engine on a real LMDB file and checks both its answers and the raw
 * records under it. Engine and tests share one store, so a test can read or plant records by group
 * and key: "F" for items, "C" for child lists, "W" for words and "K" for the dead list. Items go
 * in through writeFSItem; words go in through indexWords and can be searched after finishIndexing.
 */
#include "caches/LMDBContentIndexStorage.h"

#include "caches/PackedNumberList.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tarnivo {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

class LMDBEngineTest : public ::testing::Test {
  protected:
    LMDBEngineTest() : file(folder.path / "legacy.tncache"), store(std::make_shared<SimpleLMDB>())
    {
        store->open(file, true);
        engine = std::make_unique<LMDBContentIndexStorage>(store, file);
    }

    ContentIndexFSItem item(std::uint32_t id, std::uint32_t parent, const std::string& name,
                            bool folder = false)
    {
        ContentIndexFSItem i;
        i.fsid = id;
        i.parentID = parent;
        i.name = name;
        i.type = folder ? ContentIndexFSItem::Types::directory : ContentIndexFSItem::Types::file;
        i.size = 1;
        engine->writeFSItem(i);
        return i;
    }

    // Order matters here: file is built from folder.path, and members are destroyed in reverse, so
    // the engine and the store go before the folder.
    tarnivo::test::TempFolder folder;
    std::filesystem::path file;
    std::shared_ptr<SimpleLMDB> store;
    std::unique_ptr<LMDBContentIndexStorage> engine;
};

TEST_F(LMDBEngineTest, ChildListsAndDeadListUseThePackedLayout)
{
    item(1, 0, "a", true);
    item(2, 0, "b");
    item(3, 0, "c");
    // The list 1, 2, 3 is kept as the steps 1, 1, 1: one byte per number (01), three numbers (03),
    // then the steps.
    EXPECT_EQ(store->get<Bytes>("C", "0"), (Bytes{0x01, 0x03, 0x01, 0x01, 0x01}));
    EXPECT_EQ(engine->childIDs(0), (Ids{1, 2, 3}));
    item(4, 1, "d");
    item(5, 1, "e");
    // Written again or out of order, the list stays increasing and free of repeats.
    item(2, 0, "b");
    EXPECT_EQ(engine->childIDs(0), (Ids{1, 2, 3}));

    // Removing folder 1 takes its children 4 and 5 along. Its own child list stays as an empty
    // record instead of disappearing, and all three ids join the dead list, which is packed as
    // plain numbers and not as steps. The test sorts that list, so its stored order is left open.
    engine->removeFSItem(1);
    EXPECT_FALSE(engine->loadFSItem(4));
    EXPECT_FALSE(engine->loadFSItem(5));
    EXPECT_EQ(store->get<Bytes>("C", "1"), Bytes{});
    EXPECT_EQ(engine->childIDs(0), (Ids{2, 3}));
    Ids dead = unpackStored(*store->get<Bytes>("K", "dead"));
    std::sort(dead.begin(), dead.end());
    EXPECT_EQ(dead, (Ids{1, 4, 5}));
    // Removing an id that was never written must pass quietly.
    engine->removeFSItem(99);
}

TEST_F(LMDBEngineTest, IterationIsInKeyByteOrderAndSkipsTheCounter)
{
    EXPECT_EQ(engine->newFSItemID(), 1u);
    // Ids are stored as decimal text, so "10" sorts before "9" and the visit order is not numeric.
    item(9, 0, "nine");
    item(10, 0, "ten");
    Ids seen;
    engine->iterateFSItems([&](const ContentIndexFSItem& i) { seen.push_back(i.fsid); });
    EXPECT_EQ(seen, (Ids{10, 9}));
}

TEST_F(LMDBEngineTest, LoopedFolderLinksDoNotRecurseForever)
{
    item(1, 0, "a", true);
    item(2, 1, "b", true);
    // Planted directly in the store: the list holds 1 and 2, so b is also its own child. Removal
    // has to end despite both loops.
    store->put(storePackedDeltas({1, 2}), "C", "2"); // b claims a as its child
    engine->removeFSItem(1);
    EXPECT_FALSE(engine->loadFSItem(1));
    EXPECT_FALSE(engine->loadFSItem(2));
}

TEST_F(LMDBEngineTest, RemovesFolderChainsDeeperThanTheStack)
{
    constexpr std::uint32_t depth = 40000;
    // Writes the chain as one batch of raw records, two per folder: the item itself and its
    // parent's child list with a single id. Removing folder 2 then drops 39999 nested folders, a
    // depth at which one call frame per level could exhaust the stack.
    std::vector<lmdb::ValueGroupKey> chain;
    for (std::uint32_t id = 1; id <= depth; ++id) {
        ContentIndexFSItem folderItem;
        folderItem.fsid = id;
        folderItem.parentID = id - 1;
        folderItem.name = "f";
        folderItem.type = ContentIndexFSItem::Types::directory;
        chain.push_back({folderItem.asData(), "F", std::to_string(id)});
        chain.push_back({storePackedDeltas({id}), "C", std::to_string(id - 1)});
    }
    store->put(chain);
    engine->removeFSItem(2);
    EXPECT_TRUE(engine->loadFSItem(1));
    EXPECT_TRUE(engine->childIDs(1).empty());
    EXPECT_FALSE(engine->loadFSItem(2));
    EXPECT_FALSE(engine->loadFSItem(depth));
    EXPECT_EQ(unpackStored(*store->get<Bytes>("K", "dead")).size(), depth - 1);
}

TEST_F(LMDBEngineTest, WordsAreSearchableAfterFinishIndexing)
{
    // The length limit for a word is 256 bytes: the x word is kept and the y word, one byte
    // longer, is dropped without an error.
    engine->indexWords(1, {{"cat", 2}, {std::string(256, 'x'), 1}, {std::string(257, 'y'), 1}});
    EXPECT_TRUE(engine->searchContent({"cat"}, {}, true, false).empty());
    engine->finishIndexing();
    EXPECT_EQ(engine->searchContent({"cat"}, {}, true, false),
              (std::unordered_map<std::uint32_t, std::int64_t>{{1, 2}}));
    const auto words = engine->allWords();
    EXPECT_EQ(words.size(), 2u);
    EXPECT_TRUE(engine->documentIDs(std::string(257, 'y')).empty());
    EXPECT_EQ(engine->documentIDs(std::string(256, 'x')), Ids{1});
}

TEST_F(LMDBEngineTest, SubstringScoresComeFromTheLastMatchingKey)
{
    engine->indexWords(1, {{"cats", 3}, {"concatenate", 5}});
    engine->indexWords(2, {{"cat", 1}});
    engine->finishIndexing();
    // "cats" sorts before "concatenate", so document 1 ends with the 5 of the later key, not the
    // sum 8 or the first hit's 3. With the third argument true whole words must match, which
    // leaves document 2.
    EXPECT_EQ(engine->searchContent({"cat"}, {}, false, false),
              (std::unordered_map<std::uint32_t, std::int64_t>{{1, 5}, {2, 1}}));
    EXPECT_EQ(engine->searchContent({"cat"}, {}, true, false),
              (std::unordered_map<std::uint32_t, std::int64_t>{{2, 1}}));
}

TEST_F(LMDBEngineTest, CanonicallyEquivalentWordsMatch)
{
    engine->indexWords(1, {{"caf\xC3\xA9", 1}}); // precomposed e-acute
    engine->finishIndexing();
    EXPECT_EQ(engine->searchContent({"cafe\xCC\x81"}, {}, true, false).size(), 1u); // e + combining acute
}

TEST_F(LMDBEngineTest, RemovedDocumentsStayInContainersUntilTheyAreRewritten)
{
    item(1, 0, "doc");
    engine->indexWords(1, {{"word", 1}});
    engine->finishIndexing();
    // Removal doesn't touch the word's record, so documentIDs still reports 1. Indexing the same
    // word again rewrites the record, and the dead id drops out then.
    engine->removeFSItem(1);
    EXPECT_EQ(engine->documentIDs("word"), Ids{1});
    engine->indexWords(2, {{"word", 1}});
    engine->finishIndexing();
    EXPECT_EQ(engine->documentIDs("word"), Ids{2});
}

TEST_F(LMDBEngineTest, PurgeRunsAboveTwentyFiveThousandDeadIds)
{
    engine->indexWords(7, {{"gone", 1}});
    engine->finishIndexing();
    // The ids 1 to 25000 include document 7, yet at exactly 25000 the purge leaves the word
    // records alone. One more id crosses the threshold. Even then the word keeps its key and stays
    // in allWords, with a record that names no documents.
    Ids dead(25000);
    std::iota(dead.begin(), dead.end(), 1);
    store->put(storePacked(dead), "K", "dead");
    engine->purgeAndCompact();
    EXPECT_EQ(engine->documentIDs("gone"), Ids{7});
    dead.push_back(25001);
    store->put(storePacked(dead), "K", "dead");
    engine->purgeAndCompact();
    EXPECT_TRUE(engine->documentIDs("gone").empty());
    EXPECT_EQ(engine->allWords(), std::vector<std::string>{"gone"});
    EXPECT_EQ(store->get<Bytes>("W", "gone"), Bytes(8, 0));
}

} // namespace
} // namespace tarnivo

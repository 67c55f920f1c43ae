/*
 * Exercises the SQLite engine of the content index through the same kinds of calls as its LMDB
 * counterpart: writing items, indexing words, searching, removing and compacting. The tests show
 * where it behaves differently: scores are 0, words can be searched before finishIndexing on the
 * same connection, and removal takes effect at once. Other connections see a build's changes after
 * finishIndexing or close.
 */
#include "caches/SQLiteContentIndexStorage.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Hits = std::unordered_map<std::uint32_t, std::int64_t>;

class SQLiteEngineTest : public ::testing::Test {
  protected:
    tarnivo::test::TempFolder folder;
    // These initialisers run in declaration order: file needs folder, and engine opens file, so
    // each test starts with an open engine.
    std::filesystem::path file = folder.path / "c.tncachedb";
    SQLiteContentIndexStorage engine{file};
};

TEST_F(SQLiteEngineTest, QuotingDoublesQuotes)
{
    EXPECT_EQ(SQLiteContentIndexStorage::quoted("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(SQLiteContentIndexStorage::quoted("plain"), "\"plain\"");
}

TEST_F(SQLiteEngineTest, SearchesFoldCaseAndDiacriticsAndScoreZero)
{
    engine.indexWords(1, {{"Caf\xC3\xA9", 3}, {"tea", 1}});
    engine.indexWords(2, {{"coffee", 1}, {"tea", 2}});
    // The count of 3 passed to indexWords doesn't come back: a hit scores 0 here.
    EXPECT_EQ(engine.searchContent({"CAFE"}, {}, true, false), (Hits{{1, 0}}));
    EXPECT_EQ(engine.searchContent({"e"}, {}, false, false), (Hits{{1, 0}, {2, 0}}));
    // The second list excludes documents. Document 2 has "tea" too, but "off" occurs inside
    // "coffee" when substrings match.
    EXPECT_EQ(engine.searchContent({"tea"}, {"off"}, false, false), (Hits{{1, 0}}));
    EXPECT_EQ(engine.searchContent({"half-word"}, {}, true, false), Hits{}); // a phrase, refused by the table
    EXPECT_EQ(engine.documentIDs("tea").size(), 2u);
    // A lone quote as the word must yield no documents, not a broken query.
    EXPECT_TRUE(engine.documentIDs("\"").empty());
}

TEST_F(SQLiteEngineTest, ItemsReadBackWithVersionOneAndRefuseUnsafeNames)
{
    ContentIndexFSItem item;
    item.fsid = 1;
    item.name = "folder";
    item.type = ContentIndexFSItem::Types::directory;
    item.version = 3;
    engine.writeFSItem(item);
    // The version isn't kept: 3 was written and 1 is read.
    EXPECT_EQ(engine.loadFSItem(1)->version, 1);
    EXPECT_TRUE(engine.loadFSItem(1)->isDirectory());
    // Writing such a name raises no error, so the caller gets no signal. Loading, listing children
    // and iterating must all agree that item 2 doesn't exist, leaving folder 1 as the one entry.
    for (const char* bad : {"..", ".", "a/b"}) {
        item.fsid = 2;
        item.name = bad;
        engine.writeFSItem(item);
        EXPECT_FALSE(engine.loadFSItem(2)) << bad;
        EXPECT_EQ(engine.childIDs(0), std::vector<std::uint32_t>{1}) << bad;
        int visited = 0;
        engine.iterateFSItems([&](const ContentIndexFSItem&) { ++visited; });
        EXPECT_EQ(visited, 1) << bad;
    }
    engine.finishIndexing();
}

TEST_F(SQLiteEngineTest, RemovalDropsWordsAtOnceAndVacuumReturnsPages)
{
    // The long names add about 800 KB, so the size of the file clearly shows whether pages were
    // given back.
    const std::string filler(2000, 'x');
    for (std::uint32_t id = 1; id <= 400; ++id) {
        ContentIndexFSItem item;
        item.fsid = id;
        // Item 1 is the folder that holds the other 399, so removing it empties the index.
        item.parentID = id == 1 ? 0 : 1;
        item.name = "n" + std::to_string(id) + filler;
        item.type = id == 1 ? ContentIndexFSItem::Types::directory : ContentIndexFSItem::Types::file;
        engine.writeFSItem(item);
        engine.indexWords(id, {{"w" + std::to_string(id), 1}, {"shared", 1}});
    }
    // Closing first gets the pending writes into the file before it is measured; the second size
    // is likewise taken after a close.
    engine.close();
    const auto full = std::filesystem::file_size(file);
    SQLiteContentIndexStorage reopened(file);
    reopened.removeFSItem(1);
    EXPECT_TRUE(reopened.searchContent({"shared"}, {}, true, false).empty());
    reopened.purgeAndCompact();
    reopened.close();
    EXPECT_LT(std::filesystem::file_size(file), full / 2);
}

TEST_F(SQLiteEngineTest, ABuildsChangesReachOtherConnectionsOnceIndexingFinishesOrTheFileCloses)
{
    const std::pair<const char*, std::function<void(SQLiteContentIndexStorage&)>> endings[] = {
        {"finishIndexing", [](SQLiteContentIndexStorage& writer) { writer.finishIndexing(); }},
        {"close", [](SQLiteContentIndexStorage& writer) { writer.close(); }},
    };
    // Each ending gets its own file, so rows from the first round can't make the second one pass.
    for (const auto& [name, end] : endings) {
        const auto path = folder.path / (std::string(name) + ".tncachedb");
        SQLiteContentIndexStorage writer(path);
        ContentIndexFSItem item;
        item.fsid = 1;
        item.name = "a";
        writer.writeFSItem(item);
        item.fsid = 2;
        // The refused write must not undo the build: item 1 from before it and the words added
        // after it both have to reach the reader.
        EXPECT_THROW(writer.writeFSItem(item), ContentIndexDB::IndexError) << name; // a second "a" in the folder
        writer.indexWords(1, {{"alpha", 1}});
        end(writer);
        // The writer object still exists at this point, so the reader finds what the chosen ending
        // committed and nothing that its destructor might add.
        SQLiteContentIndexStorage reader(path);
        EXPECT_TRUE(reader.loadFSItem(1)) << name;
        EXPECT_FALSE(reader.loadFSItem(2)) << name;
        EXPECT_EQ(reader.searchContent({"alpha"}, {}, true, false), (Hits{{1, 0}})) << name;
    }
}

} // namespace
} // namespace tarnivo

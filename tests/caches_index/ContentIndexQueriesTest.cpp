/*
 * Checks the reading side of an index against a small tree written straight into the store, with
 * no build and no files at the stored paths. Paths are put together from parent ids, where id 0
 * stands for the target. Name search, item lookup and folder listings by id run between open and
 * close here, while the listings of names, paths and children are called on a closed index.
 */
#include "caches/index/ContentIndex.h"
#include "core/Clock.h"
#include "query/QueryContainer.h"
#include "query/QueryNameMatcher.h"
#include "tests/caches/CacheTestSupport.h"
#include "tests/caches_index/CacheBuildTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Item = ContentIndexFSItem;
constexpr auto folder = Item::Types::directory;
constexpr auto file = Item::Types::file;

// /t holding docs/{report.txt, notes.txt}, music/report.txt and top.txt.
struct StoredTree {
    test::TempFolder temp;
    ContentIndex index{test::realCacheServices(), temp.path / "c.tncachedb", std::filesystem::path("/t")};
    StoredTree()
    {
        index.open();
        // The ids are given by hand, so tests can refer to them: docs is 1 and music 4. report.txt
        // appears under both, which makes one name lead to two paths.
        for (const auto& item : {Item{.fsid = 1, .parentID = 0, .type = folder, .name = "docs"},
                                 Item{.fsid = 2, .parentID = 1, .type = file, .name = "report.txt", .size = 5},
                                 Item{.fsid = 3, .parentID = 1, .type = file, .name = "notes.txt", .modificationDate = 10},
                                 Item{.fsid = 4, .parentID = 0, .type = folder, .name = "music"},
                                 Item{.fsid = 5, .parentID = 4, .type = file, .name = "report.txt", .size = -1},
                                 Item{.fsid = 6, .parentID = 0, .type = file, .name = "top.txt"}})
            index.write(item);
        index.close();
    }
};

TEST(ContentIndexQueriesTest, NameSearchDeliversMatchesAndAlwaysAFinalBatch)
{
    StoredTree tree;
    auto clock = std::make_shared<ManualClock>();
    // The manual clock stands still, so the division into batches does not depend on how fast the
    // search runs. It is shared state, which is why the system clock is put back below.
    Clock::setShared(clock);
    tree.index.open();
    std::vector<std::vector<std::string>> batches;
    auto collect = [&](std::vector<SearchResult> batch) {
        std::vector<std::string> paths;
        for (const auto& r : batch)
            paths.push_back(r.path);
        // Sorted because the order in which items are visited is not part of the check.
        std::sort(paths.begin(), paths.end());
        batches.push_back(paths);
    };
    tree.index.searchForFSItemNames(
        QueryNameMatcher(QueryContainer("report"), false), [] { return false; }, collect);
    std::vector<std::string> all;
    for (const auto& b : batches)
        all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"/t/docs/report.txt", "/t/music/report.txt"}));
    // The first visited item flushes at once; the time stands still, so the rest goes in the last batch.
    EXPECT_EQ(batches.size(), 2u);

    batches.clear();
    // A search that is told to stop throws instead of returning, and even the final batch is left
    // out.
    EXPECT_THROW(tree.index.searchForFSItemNames(
                     QueryNameMatcher(QueryContainer("report"), false), [] { return true; }, collect),
                 std::system_error);
    EXPECT_TRUE(batches.empty());
    tree.index.close();
    Clock::setShared(Clock::system());

    test::TempFolder temp;
    ContentIndex empty(test::realCacheServices(), temp.path / "e.tncachedb");
    empty.open();
    batches.clear();
    empty.searchForFSItemNames(
        QueryNameMatcher(QueryContainer("x"), false), [] { return false; }, collect);
    // One empty batch comes even from an empty store, so the receiver still learns that the search
    // has ended.
    EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{}}));
    empty.close();
}

TEST(ContentIndexQueriesTest, ResultsCarryFileFactsOnlyForFiles)
{
    StoredTree tree;
    // Stored dates count from 2001 and results from 1970, so 1 becomes 1 + 978307200 = 978307201.
    // The stored size of -1 comes out as 0.
    auto fileResult = tree.index.fsItemToSearchResult(
        Item{.fsid = 9, .type = file, .name = "a", .creationDate = 1, .modificationDate = 2, .size = -1}, "/t/a");
    EXPECT_EQ(fileResult.size, 0u);
    EXPECT_EQ(fileResult.creationDate, 978307201);
    EXPECT_EQ(fileResult.modDate, 978307202);
    EXPECT_FALSE(fileResult.strikeThroughDisplayNameIfMissing); // /t is not there
    EXPECT_EQ(fileResult.searchResultSuppliedBy, SearchResultSupplier::CompactContentIndex);
    // For a folder the item's date 2 and size 7 are not passed on; both come out as 0.
    auto folderResult = tree.index.fsItemToSearchResult(
        Item{.fsid = 9, .type = folder, .name = "a", .modificationDate = 2, .size = 7}, "/t/a");
    EXPECT_TRUE(folderResult.isDirectory);
    EXPECT_EQ(folderResult.size, 0u);
    EXPECT_EQ(folderResult.modDate, 0);
}

TEST(ContentIndexQueriesTest, ListingsOfNamesAndPaths)
{
    StoredTree tree;
    // One entry for each item, not for each name, so report.txt comes twice among the six.
    auto names = tree.index.allFSItemNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "report.txt"), 2);
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(tree.index.pathsForFSItemName("report.txt"),
              (std::vector<std::string>{"/t/docs/report.txt", "/t/music/report.txt"}));
    EXPECT_TRUE(tree.index.allWords().empty());
    // The listings were called on a closed index and must leave it closed.
    EXPECT_FALSE(tree.index.isOpen());
}

TEST(ContentIndexQueriesTest, BrowsingByPath)
{
    StoredTree tree;
    struct Case {
        const char* directory;
        std::vector<std::filesystem::path> children;
    } cases[] = {
        {"/t", {"/t/docs", "/t/music", "/t/top.txt"}},
        {"/t/docs", {"/t/docs/notes.txt", "/t/docs/report.txt"}},
        {"/t/missing", {}},
        {"/tx/docs", {}}, // outside the target, not a prefix match
    };
    for (const auto& c : cases) {
        // An unknown folder gives an empty list, not an error.
        auto children = tree.index.loadChildren(c.directory);
        std::sort(children.begin(), children.end());
        EXPECT_EQ(children, c.children) << c.directory;
    }
    tree.index.open();
    // The tree stores no item for the target itself. The lookup still answers with one, under id
    // 0, the parent id of the top items, and without a date.
    auto root = tree.index.findItem("/t");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->fsid, 0u);
    EXPECT_EQ(root->modificationDate, 0);
    auto notes = tree.index.findItem("/t/docs/notes.txt");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->fsid, 3u);
    EXPECT_FALSE(tree.index.findItem("/t/docs/none"));
    tree.index.close();
}

TEST(ContentIndexQueriesTest, FolderListingsAreCachedUntilAFolderIsWritten)
{
    StoredTree tree;
    tree.index.open();
    EXPECT_EQ(tree.index.loadFolderContents(1)->size(), 2u);
    // A file written behind the listing's back is not seen; a folder drops its parent's listing.
    tree.index.write(Item{.fsid = 7, .parentID = 1, .type = file, .name = "late.txt"});
    EXPECT_EQ(tree.index.loadFolderContents(1)->size(), 2u);
    tree.index.write(Item{.fsid = 8, .parentID = 1, .type = folder, .name = "sub"});
    // The two files of the tree, late.txt and sub: dropping the old listing brings the file
    // written earlier into view as well.
    EXPECT_EQ(tree.index.loadFolderContents(1)->size(), 4u);
    // Many listings: the one just stored is kept, and a folder read long ago is read again.
    for (std::uint32_t id = 100; id < 100 + ContentIndex::folderContentsCacheLimit + 5; ++id)
        EXPECT_TRUE(tree.index.loadFolderContents(id)->empty());
    tree.index.close();
}

TEST(ContentIndexQueriesTest, DisplayFactsOfACacheWithoutTarget)
{
    test::TempFolder temp;
    ContentIndex index(test::realCacheServices(), temp.path / "n.tncachedb");
    EXPECT_EQ(index.displayTargetLocationDescription(), "-");
    EXPECT_FALSE(index.isTargetMounted());
    // The file is on disk as soon as the object has been made, before a build or a write.
    EXPECT_GT(index.cacheSizeOnDisk(), 0);
    // Pointed at a path without a file, the size is 0 rather than an error.
    index.localDBFile = temp.path / "missing";
    EXPECT_EQ(index.cacheSizeOnDisk(), 0);
    // The description leaves out the leading /Volumes and starts at the name of the disk.
    ContentIndex onVolume(test::realCacheServices(), temp.path / "v.tncachedb",
                          std::filesystem::path("/Volumes/Disk/Folder"));
    EXPECT_EQ(onVolume.displayTargetLocationDescription(), "/Disk/Folder");
}

} // namespace
} // namespace tarnivo

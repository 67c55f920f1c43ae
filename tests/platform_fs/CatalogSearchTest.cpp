/*
 * Checks a search through a folder tree that hands over its matches in batches. Each call says
 * whether to start afresh; it returns EAGAIN while the walk is unfinished, 0 at its end and
 * another errno value on failure. A helper repeats the call until the answer is something other
 * than EAGAIN and gathers the paths and batch sizes. The fixture builds the same small tree for
 * each test, and one test also mounts a tmpfs, where that is permitted.
 */
#include "platform/fs/CatalogSearch.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>

namespace tarnivo {
namespace {

using testing::TempTree;
using testing::TmpfsMount;

struct WalkResult {
    int result = 0;
    // A multiset, so that an entry reported twice spoils the comparison instead of vanishing.
    std::multiset<std::string> paths;
    std::vector<size_t> batchSizes;
};

WalkResult runToEnd(CatalogSearch& search)
{
    WalkResult run;
    std::vector<CatalogMatch> batch;
    bool start = true;
    // The bound ends a search that would answer EAGAIN for ever; the result then stays EAGAIN and
    // differs from the expected 0.
    for (int calls = 0; calls < 10000; ++calls) {
        // The batch is expected to be replaced by each call; matches left in it from the call
        // before would be counted twice.
        run.result = search.search(start, batch);
        start = false;
        run.batchSizes.push_back(batch.size());
        for (const auto& match : batch)
            run.paths.insert(match.path);
        if (run.result != EAGAIN)
            break;
    }
    return run;
}

std::multiset<std::string> paths(const TempTree& tree, std::initializer_list<const char*> relative)
{
    std::multiset<std::string> result;
    for (const char* r : relative)
        result.insert(tree.path(r));
    return result;
}

class CatalogSearchTest : public ::testing::Test {
  protected:
    // The lengths of the texts are the sizes that the range test goes by: 5, 10, 1, 3 and 0 bytes.
    // Below the root lie 12 entries: five files, six folders, the implied ones counted, and a
    // link.
    void SetUp() override
    {
        tree.file("Alpha.txt", "12345");
        tree.file("beta.txt", "1234567890");
        tree.folder("alphabet");
        tree.file("alphabet/inner-alpha", "1");
        tree.file("alphabet/deep/er/ALPHA.md", "123");
        tree.file("other/Ålphå", "");
        tree.folder("outside/alpha-behind-link");
        // Were the link followed, the folder in "outside" would be found a second time, under
        // alpha-link.
        tree.symlink("alpha-link", tree.path("outside"));
    }
    TempTree tree;
};

TEST_F(CatalogSearchTest, PartialNameIgnoresCaseAndNeverFollowsLinks)
{
    CatalogSearchCriteria criteria;
    criteria.partialName = "aLpHa";
    CatalogSearch search(tree.root, criteria);
    WalkResult run = runToEnd(search);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.paths,
              paths(tree, {"Alpha.txt", "alphabet", "alphabet/inner-alpha", "alphabet/deep/er/ALPHA.md",
                           "alpha-link", "outside/alpha-behind-link"}));

    // Case is ignored beyond ASCII too, but accents count: this file was not among the matches for
    // "aLpHa".
    criteria.partialName = "ÅLPHÅ";
    CatalogSearch unicode(tree.root, criteria);
    EXPECT_EQ(runToEnd(unicode).paths, paths(tree, {"other/Ålphå"}));
}

TEST_F(CatalogSearchTest, SizeAndDateRanges)
{
    // The access time is left alone and the modification time set to second 1000000000; the other
    // entries keep the time of the test run.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, tree.path("beta.txt").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

    CatalogSearchCriteria bySize;
    // Both ends belong to the range: the files of 3 and 5 bytes match, those of 0, 1 and 10 don't.
    bySize.fileSize = CatalogSearchCriteria::SizeRange{3, 5};
    // A folder's size depends on the file system and might fall into the range.
    bySize.matchDirectories = false;
    CatalogSearch sizes(tree.root, bySize);
    EXPECT_EQ(runToEnd(sizes).paths, paths(tree, {"Alpha.txt", "alphabet/deep/er/ALPHA.md"}));

    CatalogSearchCriteria byDate;
    // The file's time is the upper end, which therefore counts as inside.
    byDate.modificationDate = CatalogSearchCriteria::SecondsRange{999999999, 1000000000};
    CatalogSearch dates(tree.root, byDate);
    EXPECT_EQ(runToEnd(dates).paths, paths(tree, {"beta.txt"}));
}

TEST_F(CatalogSearchTest, BatchesStayWithinTheirLimitsAndContinue)
{
    CatalogSearchCriteria everything;
    CatalogSearchLimits limits;
    limits.maxMatches = 2;
    CatalogSearch byCount(tree.root, everything, limits);
    WalkResult counted = runToEnd(byCount);
    EXPECT_EQ(counted.result, 0);
    EXPECT_EQ(counted.paths.size(), 12u); // every entry below the root, once
    EXPECT_EQ(std::set<std::string>(counted.paths.begin(), counted.paths.end()).size(), counted.paths.size());
    for (size_t size : counted.batchSizes)
        EXPECT_LE(size, 2u);

    // Back to the defaults, so that one limit at a time is narrowed.
    limits = {};
    limits.returnBufferSize = CatalogSearchLimits::entryHeaderBytes + 1; // room for one entry per batch
    CatalogSearch byBytes(tree.root, everything, limits);
    WalkResult bytes = runToEnd(byBytes);
    EXPECT_EQ(bytes.paths, counted.paths);
    for (size_t size : bytes.batchSizes)
        EXPECT_LE(size, 1u);

    limits = {};
    limits.timeLimit = std::chrono::milliseconds(1); // batches hand over what has come so far
    CatalogSearch byTime(tree.root, everything, limits);
    // Batch sizes aren't checked here, as what fits into a millisecond depends on the machine; the
    // gathered paths must still be the same.
    EXPECT_EQ(runToEnd(byTime).paths, counted.paths);
}

TEST_F(CatalogSearchTest, StartBeginsAgainAndCancelEnds)
{
    CatalogSearchLimits limits;
    limits.maxMatches = 1;
    CatalogSearch search(tree.root, {}, limits);
    std::vector<CatalogMatch> batch;
    // With room for one match and 12 entries to report, the first call can't finish the walk.
    ASSERT_EQ(search.search(true, batch), EAGAIN);
    ASSERT_EQ(batch.size(), 1u);
    WalkResult again = runToEnd(search); // starts over: the first entry comes again
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.paths.size(), 12u);

    ASSERT_EQ(search.search(true, batch), EAGAIN);
    search.cancel();
    EXPECT_EQ(search.search(false, batch), ECANCELED);
    // A cancelled search leaves no matches from the call before in the batch.
    EXPECT_TRUE(batch.empty());
}

TEST_F(CatalogSearchTest, RootThatCannotBeSearched)
{
    std::vector<CatalogMatch> batch;
    CatalogSearch missing(tree.path("missing"), {});
    EXPECT_EQ(missing.search(true, batch), ENOENT);
    // Going on after a failed start gives the same error again, not an empty success.
    EXPECT_EQ(missing.search(false, batch), ENOENT);
    CatalogSearch file(tree.path("beta.txt"), {});
    EXPECT_EQ(file.search(true, batch), ENOTDIR);
}

TEST_F(CatalogSearchTest, StaysOnOneFileSystemAndNoticesAReplacedVolume)
{
    tree.folder("mnt-alpha");
    TmpfsMount inside(tree.path("mnt-alpha"));
    if (!inside.mounted)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    // Written after mounting, so it lies on the tmpfs and not in the folder beneath.
    tree.file("mnt-alpha/alpha-on-tmpfs");

    CatalogSearchCriteria criteria;
    criteria.partialName = "alpha";
    CatalogSearch search(tree.root, criteria);
    WalkResult run = runToEnd(search);
    EXPECT_EQ(run.paths.count(tree.path("mnt-alpha")), 1u);                // the mount point is reported
    EXPECT_EQ(run.paths.count(tree.path("mnt-alpha/alpha-on-tmpfs")), 0u); // but not entered

    CatalogSearchLimits limits;
    // One match per batch stops the search midway, so the root can be covered by another volume
    // before it goes on.
    limits.maxMatches = 1;
    CatalogSearch replaced(tree.root, criteria, limits);
    std::vector<CatalogMatch> batch;
    ASSERT_EQ(replaced.search(true, batch), EAGAIN);
    TmpfsMount over(tree.root);
    ASSERT_TRUE(over.mounted);
    // The root's path now leads to a different volume, so the old walk can't be continued.
    // Starting again takes the volume as it is now.
    EXPECT_EQ(replaced.search(false, batch), EBUSY);
    EXPECT_EQ(replaced.search(true, batch), 0); // the new, empty volume
    EXPECT_TRUE(batch.empty());
}

} // namespace
} // namespace tarnivo

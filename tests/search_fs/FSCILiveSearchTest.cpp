/*
 * Checks that a search can be answered from cached folder contents that an earlier crawl left
 * behind. The crawl and serve helpers share the fixture's caches, so a test has to crawl before it
 * can expect results. A served answer may lag behind the disk: deleted files drop out at once,
 * while new ones wait until a later crawl is recorded, which depends on the manual clock. The
 * closing tests try the location and lstat helpers without a cache.
 */
#include "search/fs/FSCILiveSearch.h"

#include "core/ActivityController.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/fs/FSUtilities.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/SearchLocation.h"
#include "query/SearchQuery.h"
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemSearch.h"
#include "tests/search_fs/FileEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

class FSCILiveSearchTest : public testing::FileEngineFixture {
  protected:
    FSCILiveSearchTest()
    {
        // The folder treehouse begins with the same letters as tree but lies outside it, which
        // catches a location test that compares bare prefixes.
        for (const char* file : {"tree/alpha.txt", "tree/beta.txt", "tree/docs/alpha-notes.md",
                                 "tree/docs/old-alpha", "treehouse/alpha-outside"})
            tree.file(file, "x");
        tree.folder("tree/alpha-folder");
        tree.symlink("tree/alpha-link", tree.path("tree/docs"));
    }

    SearchQuery query(const std::string& text, const std::vector<std::string>& locations)
    {
        QueryParseContext context;
        context.defaults = &defaults;
        return SearchQuery(text, SearchLocation::fromURLs(locations, "tree"), false, context);
    }

    // Fills the cache of the tree's volume the way a search does.
    void crawl(const std::vector<std::string>& locations)
    {
        FileSystemSearch::Environment environment;
        // Sharing the fixture's caches is what makes this search fill them; the results it hands
        // to the handler are dropped.
        environment.liveCaches = caches;
        environment.clock = clock;
        environment.activityController = ActivityController::make();
        CollectingSearchDataSourceDelegate handler(false, [] { return false; });
        FileSystemSearch(environment).search(query("alpha", locations), handler);
    }

    std::vector<std::string> serve(const std::string& text, const std::vector<std::string>& locations)
    {
        CollectingSearchDataSourceDelegate handler(false, [] { return false; });
        FSCILiveSearch(caches).search(query(text, locations), handler);
        return relativePaths(handler.results(), tree.root, SearchResultSupplier::FSCILiveSearch);
    }
};

TEST_F(FSCILiveSearchTest, NothingWithoutACache)
{
    EXPECT_TRUE(serve("alpha", {root.string()}).empty());
}

TEST_F(FSCILiveSearchTest, ASecondSearchIsAnsweredFromTheCacheUntilItUpdates)
{
    crawl({root.string()});
    // Folders end in a slash. The link to docs has none and nothing is listed beneath it, so the
    // files in docs appear once.
    const std::vector<std::string> first = {"tree/alpha-folder/", "tree/alpha-link", "tree/alpha.txt",
                                            "tree/docs/alpha-notes.md", "tree/docs/old-alpha"};
    EXPECT_EQ(serve("alpha", {root.string()}), first);

    tree.file("tree/docs/alpha-new", "x");
    // The cache still holds this name after the deletion, so serving has to check the disk before
    // it gives a result.
    fs::remove(root / "docs" / "old-alpha");
    std::vector<std::string> afterDelete = first;
    std::erase(afterDelete, "tree/docs/old-alpha");
    EXPECT_EQ(serve("alpha", {root.string()}), afterDelete); // the new file isn't cached yet

    clock->advance(30.0);
    crawl({root.string()}); // within a minute of the last update: records nothing
    EXPECT_EQ(serve("alpha", {root.string()}), afterDelete);

    // 30 + 31 makes 61 seconds since the first crawl, past the minute, so this crawl is recorded.
    // The one at 30 seconds didn't restart the wait: counted from there, just 31 seconds would
    // have passed.
    clock->advance(31.0);
    crawl({root.string()});
    afterDelete.push_back("tree/docs/alpha-new");
    // The new path was added at the end but sorts before tree/docs/alpha-notes.md, and the
    // comparison is by position.
    std::sort(afterDelete.begin(), afterDelete.end());
    EXPECT_EQ(serve("alpha", {root.string()}), afterDelete);
}

TEST_F(FSCILiveSearchTest, OnlyPathsInsideTheLocationsAndEachVolumeOnce)
{
    // Crawling the parent puts treehouse/alpha-outside in the cache too, so it is the serving that
    // must keep it out.
    crawl({tree.root});
    EXPECT_EQ(serve("alpha", {root.string()}).size(), 5u); // not treehouse/alpha-outside
    // Both locations lie on one volume, whose cache is served once, so no path comes back twice. A
    // location that matches the text is itself a result, as alpha-folder shows.
    EXPECT_EQ(
        serve("alpha", {(root / "docs").string(), (root / "alpha-folder").string()}),
        (std::vector<std::string>{"tree/alpha-folder/", "tree/docs/alpha-notes.md", "tree/docs/old-alpha"}));
}

TEST_F(FSCILiveSearchTest, ServedResultsRaiseTheirFoldersScore)
{
    crawl({root.string()});
    serve("alpha", {root.string()});
    const auto cache = caches->liveCache(root.string(), false);
    ASSERT_TRUE(cache);
    // Two served files lie in docs, alpha-notes.md and old-alpha, hence 2. The folder alpha-folder
    // is empty and gets its 1 for being served itself.
    EXPECT_EQ(cache->folder((root / "docs").string())->hitScore, FSCILive::admissionCredit + 2);
    EXPECT_EQ(cache->folder((root / "alpha-folder").string())->hitScore, FSCILive::admissionCredit + 1);
}

// Enough candidates for several blocks of stats taken side by side: each result still carries its
// own file's facts, the gone ones are left out, and the order is the cache's.
TEST_F(FSCILiveSearchTest, ManyCandidatesGoOutInTheCachesOrderWithTheirOwnFacts)
{
    // File number i holds i bytes, so its size tells whether a result carries its own facts or a
    // neighbour's.
    for (int i = 0; i < 1100; ++i)
        tree.file("tree/many/alpha-" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x'));
    crawl({root.string()});
    for (int i = 0; i < 1100; i += 7)
        fs::remove(root / "many" / ("alpha-" + std::to_string(i)));
    const auto cache = caches->liveCache(root.string(), false);
    ASSERT_TRUE(cache);
    std::vector<std::string> expected;
    // The expected list is taken from the cache in its own order and never sorted, so the last
    // check also covers order. The "/many/" filter drops names such as alpha-notes.md from
    // elsewhere in the tree.
    for (const auto& candidate : cache->candidates([](std::string_view name) { return name.starts_with("alpha-"); }))
        if (candidate.path.find("/many/") != std::string::npos && fs::exists(candidate.path))
            expected.push_back(candidate.path);
    // The removed numbers run 0, 7, 14 up to 1099 = 157 * 7, which makes 158 files and leaves 942.
    ASSERT_EQ(expected.size(), 1100u - 158u);

    CollectingSearchDataSourceDelegate handler(false, [] { return false; });
    FSCILiveSearch(caches).search(query("alpha", {(root / "many").string()}), handler);
    std::vector<std::string> served;
    for (const SearchResult& r : handler.results()) {
        served.push_back(r.path);
        // Cutting the six characters of "alpha-" leaves the number: "alpha-42" must have size 42.
        EXPECT_EQ(std::to_string(r.size), fs::path(r.path).filename().string().substr(6)) << r.path;
    }
    EXPECT_EQ(served, expected);
}

TEST_F(FSCILiveSearchTest, AStopRequestEndsTheServing)
{
    crawl({root.string()});
    CollectingSearchDataSourceDelegate handler(false, [] { return false; });
    FSCILiveSearch engine(caches);
    // The stop comes before the search starts and must still hold once it does. The cache is
    // filled, so the empty result is due to the stop.
    engine.searchShouldStop();
    engine.search(query("alpha", {root.string()}), handler);
    EXPECT_TRUE(handler.results().empty());
}

TEST_F(FSCILiveSearchTest, VolumesAndResultPathsFollowTheGivenPathProfiles)
{
    // The tree is a volume of its own to the caches; the serving engine writes paths as on a Mac.
    FSUtilities treeVolume(PathProfile::linuxProfile({"/", root.string()}));
    FSUtilities mac(PathProfile::macOSProfile("Main", "/Users/x"));
    // Must come before the crawl, which fills whichever caches the fixture holds at that time.
    caches = std::make_shared<FSCILiveManager>(clock, FSCILiveManager::volumesOf(treeVolume));
    crawl({root.string()});
    const auto cache = caches->liveCache((root / "docs").string(), false);
    ASSERT_TRUE(cache);
    // Asked about docs, the manager finds the cache of the volume around it, the tree's own and
    // not that of "/".
    EXPECT_EQ(cache->diskURL, root.string());

    CollectingSearchDataSourceDelegate handler(false, [] { return false; });
    FSCILiveSearch(caches, mac).search(query("notes", {root.string()}), handler);
    ASSERT_EQ(handler.results().size(), 1u);
    // The file is looked up under its real path; the written result gains the "/Volumes/Main"
    // prefix from the Mac profile.
    EXPECT_EQ(handler.results()[0].path, "/Volumes/Main" + (root / "docs/alpha-notes.md").string());
}

TEST(FSCILiveSearchRules, LocationsGoByWholeNames)
{
    struct Case {
        std::string path;
        std::vector<std::string> locations;
        bool inside;
    };
    // A location contains itself and what lies below it, so "/Users/mecca" isn't inside
    // "/Users/me". The root contains "/home/x", an empty list contains nothing, and one matching
    // location among several is enough.
    const std::vector<Case> cases = {
        {"/Users/me/x", {"/Users/me"}, true},
        {"/Users/me", {"/Users/me"}, true},
        {"/Users/mecca/x", {"/Users/me"}, false},
        {"/Users/me/x", {}, false},
        {"/home/x", {"/"}, true},
        {"/Users/me/x", {"/tmp", "/Users"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FSCILiveSearch::path(c.path, c.locations), c.inside) << c.path;
}

TEST(FSCILiveSearchRules, LstatDescribesTheLinkItself)
{
    test::TempFolder folder;
    fs::create_directories(folder.path / "dir");
    fs::create_symlink(folder.path / "dir", folder.path / "link");
    EXPECT_TRUE(FSCILiveSearch::lstatAttrs((folder.path / "dir").string())->isDirectory);
    // The link points to a folder but is described as a link, hence not a directory. A path that
    // doesn't exist gives no attributes at all.
    EXPECT_FALSE(FSCILiveSearch::lstatAttrs((folder.path / "link").string())->isDirectory);
    EXPECT_FALSE(FSCILiveSearch::lstatAttrs((folder.path / "gone").string()));
}

} // namespace
} // namespace tarnivo

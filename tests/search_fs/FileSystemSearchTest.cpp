/*
 * Runs the crawling file-name search over a small generated tree and checks what it finds, what it
 * leaves out and what it leaves behind in the live cache. Most tests hand a query straight to the
 * engine and read the results from a collecting delegate; the last ones go through SearchManager,
 * whose own filtering then applies too. The fixture's caches, clock and activity list are shared
 * by the engines it makes, so a later search sees the traces of an earlier one. Tests that mount a
 * tmpfs skip themselves where mounting is not permitted.
 */
#include "search/fs/FileSystemSearch.h"

#include "core/ActivityController.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/MaxDepth.h"
#include "query/SearchLocation.h"
#include "query/SearchQuery.h"
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"
#include "tests/search/SearchManagerTestSupport.h"
#include "tests/search_fs/FileEngineTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <thread>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

// Recognises the one command these tests need, "max depth N", without the command templates.
QueryParseContext parseContext(DefaultsStore& defaults)
{
    // The context holds a bare pointer, so defaults must outlive it.
    QueryParseContext context;
    context.defaults = &defaults;
    context.makeCommands = [](const SentenceComponents& parts) {
        CommandRecogniserResult result;
        // Other wording yields an empty result and so no command. With "max depth" before it, a
        // third part that does not start with a number would make std::stoll throw.
        if (parts.size() == 3 && parts[0].textLowered == "max" && parts[1].textLowered == "depth") {
            auto command = std::make_shared<MaxDepth>(std::stoll(parts[2].textLowered));
            command->setCommandConsumedParts(parts);
            result.commands.push_back(command);
            result.usedParts = parts;
        }
        return result;
    };
    return context;
}

// A generated tree under a private folder, and an engine wired to private caches and registries.
class FileSystemSearchTest : public testing::FileEngineFixture {
  protected:
    // The names cover the cases the tests tell apart: another letter case, a match inside a
    // matching folder, a deeper level, a hidden file in a plain folder and a plain file in a
    // hidden folder. Adding a name with "alpha" changes the expected lists of several tests.
    FileSystemSearchTest()
    {
        for (const char* file : {"alpha.txt", "beta.txt", "Alpha Dir/inner-alpha.md", "sub/gamma",
                                 "sub/deep/alpha-deep.txt", "sub/.alpha-dot", ".hidden/alpha-hidden"})
            tree.file(std::string("tree/") + file, "x");
        tree.symlink("tree/sub/alpha-link", tree.path("tree/Alpha Dir"));
        // The name matches "alpha", yet a FIFO must not turn up in results or in the cache.
        tree.fifo("tree/sub/alpha-fifo");
    }

    SearchQuery query(const std::string& text, const std::vector<std::string>& locations)
    {
        return SearchQuery(text, SearchLocation::fromURLs(locations, "tree"), false, parseContext(defaults));
    }

    // Each call makes a new engine, but the live caches and the clock are the fixture's. The
    // once-a-minute rule for filling the cache can therefore be tested across separate runs.
    std::shared_ptr<FileSystemSearch> engine()
    {
        FileSystemSearch::Environment environment;
        environment.liveCaches = caches;
        environment.activityController = activities;
        environment.clock = clock;
        return std::make_shared<FileSystemSearch>(environment);
    }

    // The paths found below the tree, relative to it, each with "/" when a folder, sorted.
    std::vector<std::string> run(const SearchQuery& q, bool showHidden = false)
    {
        CollectingSearchDataSourceDelegate handler(showHidden, [] { return false; });
        engine()->search(q, handler);
        return relative(handler.results());
    }

    std::vector<std::string> relative(const std::vector<SearchResult>& results)
    {
        return relativePaths(results, root, SearchResultSupplier::fileSystem);
    }

    // The paths below the tree that the manager hands over for `text`, parsed with the program's templates
    // and searched over the real engine, relative to the tree and sorted.
    std::vector<std::string> managerFinds(const std::string& text)
    {
        const QueryParseContext templates{&defaults, {}};
        auto owner = std::make_shared<testing::RecordingOwner>();
        SearchManager::Environment environment;
        environment.engines = SearchEngines{{}, {engine()}};
        environment.defaults = &defaults;
        environment.clock = clock;
        environment.fsUtilities = std::make_shared<FSUtilities>(PathProfile::linuxProfile({"/"}));
        auto manager = SearchManager::create(
            SearchQuery(text, SearchLocation::fromURLs({root.string()}, "tree"), false, templates), false,
            owner, environment);
        manager->search();
        // The search goes on after search() returns and reports through the main queue, so this
        // thread has to run the loop until the owner hears of the end. Reading foundPaths earlier
        // could miss results.
        EXPECT_TRUE(loop->runUntil([&] { return owner->finishedCount >= 1; })) << text;
        std::vector<std::string> paths;
        // Unlike relative(), this adds no slash to folders, since the owner records bare paths.
        for (const auto& path : owner->foundPaths)
            paths.push_back(fs::path(path).lexically_relative(root).string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::shared_ptr<ActivityController> activities = ActivityController::make();
};

TEST_F(FileSystemSearchTest, FindsEachMatchOnceButNotTheLocationItself)
{
    // Matching ignores letter case, so "Alpha Dir" counts. The engine reports the hidden file
    // "sub/.alpha-dot" even when hidden items are not wanted, because at this level the setting
    // decides which folders are entered, not which names are reported.
    const std::vector<std::string> expected = {"Alpha Dir/",     "Alpha Dir/inner-alpha.md",
                                               "alpha.txt",      "sub/.alpha-dot",
                                               "sub/alpha-link", "sub/deep/alpha-deep.txt"};
    EXPECT_EQ(run(query("alpha", {root.string()})), expected);

    // Hidden folders are entered only when hidden items are wanted.
    std::vector<std::string> withHidden = expected;
    withHidden.push_back(".hidden/alpha-hidden");
    std::sort(withHidden.begin(), withHidden.end());
    EXPECT_EQ(run(query("alpha", {root.string()}), true), withHidden);
}

// A system folder or a hidden one that the search was asked to look in is searched whole; met on
// the way, it is left out while hidden items are not wanted.
TEST_F(FileSystemSearchTest, AChosenSystemOrHiddenFolderIsSearchedWhole)
{
    // Declares "sub" and what lies inside it to be system folders, so the rule can be tested
    // without touching real ones.
    struct SubIsSystem final : FSUtilities {
        explicit SubIsSystem(std::string system)
            : FSUtilities(PathProfile::linuxProfile()), system(std::move(system))
        {
        }
        bool isInsideOSDirectory(const std::string& path) override { return pathIsInside(system, path); }
        std::string system;
    } fs((root / "sub").string());
    FileSystemSearch::Environment environment;
    environment.liveCaches = caches;
    environment.activityController = activities;
    environment.clock = clock;
    // The environment takes a plain pointer, so fs has to live as long as the engines made from
    // it.
    environment.fsUtilities = &fs;
    const auto found = [&](const std::filesystem::path& location) {
        CollectingSearchDataSourceDelegate handler(false, [] { return false; });
        FileSystemSearch(environment).search(query("alpha", {location.string()}), handler);
        return relative(handler.results());
    };
    // Coming from the root, the search leaves out all of "sub" as a system folder and ".hidden" as
    // a hidden one.
    EXPECT_EQ(found(root), (std::vector<std::string>{"Alpha Dir/", "Alpha Dir/inner-alpha.md", "alpha.txt"}));
    // "sub/deep" is inside the system folder too, but it is entered because the chosen location
    // covers it.
    EXPECT_EQ(found(root / "sub"),
              (std::vector<std::string>{"sub/.alpha-dot", "sub/alpha-link", "sub/deep/alpha-deep.txt"}));
    EXPECT_EQ(found(root / ".hidden"), std::vector<std::string>{".hidden/alpha-hidden"});
}

// A crawl lists deep trees whole: folders whose paths are PATH_MAX or longer are entered too.
TEST_F(FileSystemSearchTest, FoldersWithPathsLongerThanPathMaxAreCrawled)
{
    const std::string file = tree.deepFile("tree/deep", 25, "alpha-bottom.txt");
    // Guards the test itself: with a shorter path it would pass without proving anything. System
    // calls given a whole path of this length fail with ENAMETOOLONG, so the crawl cannot reach
    // the bottom by opening full paths.
    ASSERT_GT(file.size(), static_cast<std::size_t>(PATH_MAX));
    CollectingSearchDataSourceDelegate handler(false, [] { return false; });
    engine()->search(query("alpha-bottom", {root.string()}), handler);
    const auto results = handler.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].path, file);
}

TEST_F(FileSystemSearchTest, SymbolicLinksAreFilesAndAreNotFollowed)
{
    CollectingSearchDataSourceDelegate handler(false, [] { return false; });
    engine()->search(query("inner", {(root / "sub").string()}), handler);
    EXPECT_TRUE(handler.results().empty()); // "alpha-link" leads to "inner-alpha.md" only when followed
    // The first search left the handler empty, so the single result below belongs to this one.
    engine()->search(query("link", {(root / "sub").string()}), handler);
    ASSERT_EQ(handler.results().size(), 1u);
    EXPECT_FALSE(handler.results()[0].isDirectory);
}

// The content matcher types a file the listing found regular without a stat of its own; the search
// reads an item's size and dates only if it keeps the item.
TEST_F(FileSystemSearchTest, ResultsSayWhatTheListingFoundAndLeaveTheirAttributesUnread)
{
    CollectingSearchDataSourceDelegate handler(false, [] { return false; });
    engine()->search(query("alpha", {root.string()}), handler);
    std::size_t regular = 0;
    ASSERT_FALSE(handler.results().empty());
    for (auto result : handler.results()) {
        struct stat status {};
        // lstat describes the link itself. With stat, "alpha-link" would look like the folder it
        // points to and disagree with the listing.
        ASSERT_EQ(::lstat(result.path.c_str(), &status), 0) << result.path;
        const bool isRegular = S_ISREG(status.st_mode);
        EXPECT_EQ(result.isRegularFile, isRegular) << result.path;
        EXPECT_EQ(result.isDirectory, S_ISDIR(status.st_mode)) << result.path;
        // Has to be checked before readListedAttributes, which fills in the size and dates
        // compared below.
        EXPECT_TRUE(result.attributesUnread) << result.path;
        ASSERT_TRUE(result.readListedAttributes()) << result.path;
        EXPECT_EQ(result.modDate, status.st_mtime) << result.path;
        if (isRegular)
            EXPECT_EQ(result.size, static_cast<std::uint64_t>(status.st_size)) << result.path;
        regular += isRegular;
    }
    // Both bounds are needed: the results must include regular files and others, or the comparison
    // of isRegularFile would have tested one kind only.
    EXPECT_GT(regular, 0u);
    EXPECT_LT(regular, handler.results().size()); // the folder and the link are not
}

TEST_F(FileSystemSearchTest, MaxDepthStopsAtTheFirstLevel)
{
    // Depth is counted from the volume's root, so the limit depends on where the temporary tree
    // lies. If the tree is at depth 4, the query says "max depth 5": the entries of "sub" are
    // still reported, but "sub/deep" is not entered and "alpha-deep.txt" is missing.
    const std::string volumeRoot = FSUtilities::diskPathFromFullPath(root.string());
    const std::int64_t firstLevel = MaxDepth::calcPathDepth(root.string(), false, volumeRoot) + 1;
    const SearchQuery q = query("alpha : max depth " + std::to_string(firstLevel), {root.string()});
    ASSERT_TRUE(q.parsed().findCommand<MaxDepth>());
    EXPECT_EQ(run(q), (std::vector<std::string>{"Alpha Dir/", "Alpha Dir/inner-alpha.md", "alpha.txt",
                                                "sub/.alpha-dot", "sub/alpha-link"}));
}

TEST_F(FileSystemSearchTest, AStopBetweenCatalogCallsEndsTheVolumeWithTryAgain)
{
    // More matches than one catalog batch holds, so that a second call is due.
    for (int i = 0; i < 6000; ++i)
        tree.file("tree/many/alpha-" + std::to_string(i), "");
    // The first ten polls let the search go on and the eleventh stops it, so the stop comes after
    // work has begun.
    int polls = 0;
    CollectingSearchDataSourceDelegate handler(false, [&] { return ++polls > 10; });
    const SearchQuery q = query("alpha", {root.string()});
    // Calls the catalog search directly, since the tree is not a whole volume and search() would
    // crawl it. EAGAIN tells the caller that the volume was not searched to its end.
    EXPECT_EQ(engine()->searchfs(root.string(), FSUtilities::keyForDisk(root.string()), q, handler), EAGAIN);
}

TEST_F(FileSystemSearchTest, AMountedFileSystemIsReportedButNotEntered)
{
    // Whether or not the mount point's name matches, and when the location reaches it through a link.
    tree.symlink("tree-link", root);
    struct Case {
        std::string mountFolder;
        fs::path location;
    };
    for (const Case& c : {Case{"alpha-mnt", root}, Case{"mnt", root}, Case{"mnt", tree.path("tree-link")}}) {
        testing::TmpfsMount mount(tree.folder("tree/" + c.mountFolder));
        if (!mount.mounted)
            GTEST_SKIP() << "mounting a tmpfs is not permitted here";
        // Created after the mount, so the file lies in the mounted file system and not in the
        // folder underneath it.
        tree.file("tree/" + c.mountFolder + "/alpha-inside", "x");
        CollectingSearchDataSourceDelegate handler(false, [] { return false; });
        engine()->search(query("alpha", {c.location.string()}), handler);
        mount.unmount();
        std::vector<std::string> found;
        // Relative to the location as it was given, not to root: lexically_relative compares text
        // only, and results found through "tree-link" are expected to keep that spelling.
        for (const SearchResult& result : handler.results())
            found.push_back(fs::path(result.path).lexically_relative(c.location).string());
        const auto has = [&](const std::string& path) { return std::count(found.begin(), found.end(), path) > 0; };
        EXPECT_TRUE(has("alpha.txt")) << c.location;
        EXPECT_EQ(has(c.mountFolder), c.mountFolder == "alpha-mnt") << c.location;
        EXPECT_FALSE(has(c.mountFolder + "/alpha-inside")) << c.mountFolder << " in " << c.location;
    }
}

TEST_F(FileSystemSearchTest, AWholeVolumeIsSearchedByCatalogUnlessTheQueryLimitsDepth)
{
    const fs::path volume = tree.folder("volume");
    testing::TmpfsMount mount(volume.string());
    if (!mount.mounted)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    for (const char* file : {"alpha-top", "d/e/alpha-deep", "d/beta"})
        tree.file(std::string("volume/") + file, "x");
    const bool isVolume = FSUtilities::isDiskURL(volume.string());
    const auto foundIn = [&](const SearchQuery& q) {
        CollectingSearchDataSourceDelegate handler(false, [] { return false; });
        engine()->search(q, handler);
        std::vector<std::string> paths;
        for (const SearchResult& r : handler.results())
            paths.push_back(fs::path(r.path).lexically_relative(volume).string());
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    // The order matters. The catalog search comes first, while the volume has no cache, and the
    // lookup with false creates none. The depth limit then forces a crawl of the same volume,
    // which does leave a cache behind.
    const auto catalog = foundIn(query("alpha", {volume.string()}));
    const bool cachedAfterCatalog = bool(caches->liveCache(volume.string(), false));
    const auto crawled = foundIn(query("alpha : max depth 1", {volume.string()}));
    const bool cachedAfterCrawl = bool(caches->liveCache(volume.string(), false));
    // What needs the mount has been gathered by now; a failing ASSERT below returns from the test
    // at once.
    mount.unmount();

    ASSERT_TRUE(isVolume);
    EXPECT_EQ(catalog, (std::vector<std::string>{"alpha-top", "d/e/alpha-deep"}));
    EXPECT_FALSE(cachedAfterCatalog); // the catalog search reads no folder for the cache
    EXPECT_EQ(crawled, (std::vector<std::string>{"alpha-top"}));
    EXPECT_TRUE(cachedAfterCrawl);
}

TEST_F(FileSystemSearchTest, OneActivityItemForTheWholeSearch)
{
    testing::Signal seen;
    // Holds back the delivery of results until the signal is raised. The search is thus still
    // running while the test looks for its activity item, however fast the crawl is.
    struct HoldingDelegate : CollectingSearchDataSourceDelegate {
        explicit HoldingDelegate(testing::Signal& seen)
            : CollectingSearchDataSourceDelegate(false, [] { return false; }), seen(seen)
        {
        }
        void supplySearchResults(std::vector<SearchResult> results, const SearchDataSource& source) override
        {
            seen.wait();
            CollectingSearchDataSourceDelegate::supplySearchResults(std::move(results), source);
        }
        testing::Signal& seen;
    } handler(seen);

    // Two locations, one inside the other, must still share a single activity item.
    const SearchQuery q = query("Alpha", {root.string(), (root / "sub").string()});
    auto searcher = engine();
    std::thread worker([&] { searcher->search(q, handler); });
    const bool appeared = loop->runUntil([&] { return activities->items().size() == 1; });
    // Raised even if the item never appeared, because the worker may be waiting in
    // supplySearchResults and join would then block forever.
    seen.raise();
    worker.join();
    ASSERT_TRUE(appeared);
    // The search has ended, but its item is still listed: it goes away when the loop runs again,
    // as the wait further down shows.
    EXPECT_EQ(activities->items()[0]->displayTitle(), "Searching File System for \u201cAlpha\u201d");
    EXPECT_EQ(activities->items()[0]->verb, "Searched");
    EXPECT_TRUE(loop->runUntil([&] { return activities->items().empty(); }));
    EXPECT_GT(searcher->directoriesSearched(), 0);
}

TEST_F(FileSystemSearchTest, TitleWithoutWords)
{
    EXPECT_EQ(FileSystemSearch::activityTitle(query("", {root.string()})), "Searching File System");
    EXPECT_EQ(FileSystemSearch::activityTitle(query("Big Report", {root.string()})),
              "Searching File System for \u201cBig Report\u201d");
}

TEST_F(FileSystemSearchTest, TheCrawlFillsTheLiveCacheAtMostOncePerMinute)
{
    // Timeline: the first search records "sub" with three files at time 0. At 30 seconds the new
    // file is on disk but the cache is not refreshed, so the count stays at three; at 61 seconds
    // the crawl records again and it becomes four.
    run(query("alpha", {root.string()}));
    const auto cache = caches->liveCache(root.string(), false);
    ASSERT_TRUE(cache);
    const auto recorded = cache->folder((root / "sub").string());
    ASSERT_TRUE(recorded);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < recorded->fileCount(); ++i)
        names.emplace_back(recorded->fileName(i));
    std::sort(names.begin(), names.end());
    // Every listed entry is recorded, hidden ones too; FIFOs are not listed at all.
    EXPECT_EQ(names, (std::vector<std::string>{".alpha-dot", "alpha-link", "gamma"}));
    EXPECT_EQ(recorded->childDirs.size(), 1u);
    EXPECT_FALSE(cache->needsUpdates());

    tree.file("tree/sub/new-file", "x");
    clock->advance(30.0);
    run(query("alpha", {root.string()}));
    EXPECT_EQ(cache->folder((root / "sub").string())->fileCount(), 3u);
    clock->advance(31.0);
    run(query("alpha", {root.string()}));
    EXPECT_EQ(cache->folder((root / "sub").string())->fileCount(), 4u);
}

TEST_F(FileSystemSearchTest, AFolderThatCannotBeListedIsNotRecordedAsEmpty)
{
    // A plain file as the location makes the listing fail. The volume's cache exists afterwards
    // but has no entry for that path, since an entry would pass for a folder known to be empty.
    run(query("alpha", {(root / "alpha.txt").string()}));
    const auto cache = caches->liveCache(root.string(), false);
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->folder((root / "alpha.txt").string()));
}

TEST_F(FileSystemSearchTest, AStopRequestLetsTheBatchDrainAndStartsNoOther)
{
    struct StoppingDelegate : CollectingSearchDataSourceDelegate {
        StoppingDelegate() : CollectingSearchDataSourceDelegate(false, [] { return false; }) {}
        void supplySearchResults(std::vector<SearchResult> results, const SearchDataSource& source) override
        {
            // The stop request comes from inside the first delivery and before the results are
            // passed on, so the test shows that matches already at hand are kept. The delegate's
            // own stop callback stays false, which leaves searchShouldStop as the only cause.
            engine->searchShouldStop();
            CollectingSearchDataSourceDelegate::supplySearchResults(std::move(results), source);
        }
        std::shared_ptr<FileSystemSearch> engine;
    } handler;
    handler.engine = engine();
    handler.engine->search(query("alpha", {root.string()}), handler);
    // The location's own folder was being listed when the stop came; its subfolders never are.
    EXPECT_EQ(relative(handler.results()), (std::vector<std::string>{"Alpha Dir/", "alpha.txt"}));
}

TEST(FileSystemSearchRules, CatalogSearchOnlyForPlainNameQueriesOverWholeVolumes)
{
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    const auto q = [&](const std::string& text) {
        return SearchQuery(text, std::nullopt, false, parseContext(defaults));
    };
    struct Case {
        std::string text;
        std::string url;
        bool catalog;
    };
    // The catalog needs a whole volume and one plain name. A folder below the volume's root, a
    // depth limit, an "or" or a query without words each rule it out.
    const std::vector<Case> cases = {
        {"report", "/", true},
        {"report", folder.path.string(), false},
        {"report : max depth 2", "/", false},
        {"report OR invoice", "/", false},
        {"", "/", false},
    };
    const FileSystemSearch engine({.liveCaches = std::make_shared<FSCILiveManager>()});
    for (const Case& c : cases)
        EXPECT_EQ(engine.usesCatalogSearch(q(c.text), c.url), c.catalog)
            << c.text << " in " << c.url;

    // partialName is set when a single name says all the query asks for; an "or" has no such name
    // and leaves it without a value.
    EXPECT_EQ(FileSystemSearch::prepareSearchArguments(q("report")).partialName, "report");
    EXPECT_FALSE(FileSystemSearch::prepareSearchArguments(q("report OR invoice")).partialName);
    // The first word fills the upper 32 bits and the second the lower ones, so {1, 2} becomes
    // 4294967296 + 2 = 4294967298. With all 64 bits set the signed key reads -1.
    EXPECT_EQ(FileSystemSearch::fsidKey(FSID{{1, 2}}), (std::int64_t{1} << 32) | 2);
    EXPECT_EQ(FileSystemSearch::fsidKey(FSID{{0xffffffffu, 0xffffffffu}}), -1);
    // The first list holds exact paths: "/Volumes" is skipped but "/Volumes/x" is not. The second
    // holds text that may stand anywhere in the path, so a folder below a backup store is skipped
    // too.
    EXPECT_TRUE(FileSystemSearch::shouldSkip("/Volumes", {"/Volumes"}, {}));
    EXPECT_FALSE(FileSystemSearch::shouldSkip("/Volumes/x", {"/Volumes"}, {}));
    EXPECT_TRUE(FileSystemSearch::shouldSkip("/a/Backups.backupdb/b", {}, {"/Backups.backupdb"}));
}

} // namespace
} // namespace tarnivo

namespace tarnivo {
namespace {

TEST_F(FileSystemSearchTest, ShowInvisibleItemsLetsDotFilesThroughAWholeSearch)
{
    // Without the command neither hidden file may arrive, although the engine by itself reports
    // "sub/.alpha-dot"; the manager's side of the search drops it. With the command, hidden
    // folders are entered as well.
    const auto plain = managerFinds("alpha");
    const auto all = managerFinds("alpha : show invisible items");
    // Shows that the plain search did find something, so the missing hidden files are not due to
    // an empty run.
    EXPECT_NE(std::find(plain.begin(), plain.end(), "alpha.txt"), plain.end());
    for (const char* hidden : {"sub/.alpha-dot", ".hidden/alpha-hidden"}) {
        EXPECT_EQ(std::find(plain.begin(), plain.end(), hidden), plain.end()) << hidden;
        EXPECT_NE(std::find(all.begin(), all.end(), hidden), all.end()) << hidden;
    }
}

// An asterisk word places its own word in the name; what another branch of an "or" matched stays.
TEST_F(FileSystemSearchTest, AsteriskWordsJudgeOnlyTheirOwnBranchOfAnOr)
{
    // "annual report.pdf" is the telling name: it contains "report" but does not start with it, so
    // "report*" alone must not find it.
    for (const char* file : {"report 2024.pdf", "annual report.pdf", "invoice.txt", "annual invoice.txt"})
        tree.file(std::string("tree/words/") + file, "x");
    using Paths = std::vector<std::string>;
    // In the second and third cases "annual report.pdf" fits neither branch and stays out,
    // whichever branch comes first. In the last one it fails "report*" but fits "annual", so it
    // must be kept.
    const struct {
        const char* text;
        Paths found;
    } cases[] = {
        {"report*", {"words/report 2024.pdf"}},
        {"report* OR invoice", {"words/annual invoice.txt", "words/invoice.txt", "words/report 2024.pdf"}},
        {"invoice OR report*", {"words/annual invoice.txt", "words/invoice.txt", "words/report 2024.pdf"}},
        {"(report* 2024) OR annual",
         {"words/annual invoice.txt", "words/annual report.pdf", "words/report 2024.pdf"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(managerFinds(c.text), c.found) << c.text;
}

} // namespace
} // namespace tarnivo

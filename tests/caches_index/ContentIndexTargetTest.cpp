/*
 * Tests how a ContentIndex keeps hold of two places that may move or vanish: the folder it indexes
 * and the shared copy of its database. Each is stored as a path plus a bookmark that names the
 * file itself, so the tests rename, remove and replace files on disk and then check path, bookmark
 * and log. ContentIndexTargetTest covers the target and the questions put to the user.
 * SharedCopyTest covers the remote copy, whose failure also shows up as an activity and isn't
 * tried again until a disk has been mounted or unmounted.
 */
#include "caches/SimpleLMDB.h"
#include "caches/index/ContentIndex.h"
#include "core/ActivityController.h"
#include "core/NotificationCenter.h"
#include "platform/bookmarks/Bookmark.h"
#include "tests/caches_index/CacheRegistryTestSupport.h"

#include <functional>
#include <sys/stat.h>

namespace tarnivo {
namespace {

using testing::CacheRegistryFixture;

struct ContentIndexTargetTest : CacheRegistryFixture {
    // Bytes of a bookmark made by another system.
    static std::vector<std::uint8_t> foreignBookmark() { return {'b', 'o', 'o', 'k', 0, 0, 0, 0, 0x48, 0x02}; }
};

TEST_F(ContentIndexTargetTest, TheFirstResolutionMakesTheMissingBookmarkAndNoneRunsTwice)
{
    const auto target = makeFolder("Photos");
    // Made with a path but no bookmark, so the first resolution has one to create.
    ContentIndex index(services, folder.path / "p.tncachedb", target);
    index.resolveTargetBookmarkForSandbox(false);
    ASSERT_TRUE(index.targetBookmark);
    EXPECT_EQ(*Bookmark::resolve(*index.targetBookmark), target);

    // Later calls of the same object do nothing, even for a target that moved away.
    const auto before = index.targetBookmark;
    std::filesystem::rename(target, folder.path / "Moved");
    // With the path cleared, a second resolution would have to fill it in from the bookmark, which
    // still names the moved folder. That it stays empty shows the call did nothing.
    index.targetURL.reset();
    index.resolveTargetBookmarkForSandbox(true);
    EXPECT_FALSE(index.targetURL);
    EXPECT_EQ(index.targetBookmark, before);
}

// A target folder removed and made again under its path is another inode: it is the target, and its
// bookmark is made again. Anything else there, or a bookmark that can't be read, keeps the target's
// path and the bookmark, and is logged.
TEST_F(ContentIndexTargetTest, ATargetMadeAgainUnderItsPathRenewsItsBookmark)
{
    enum class Standing { folderMadeAgain, file, nothing };
    struct Case {
        const char* what;
        bool foreign;
        Standing standing;
        const char* logLine; // none: the bookmark is renewed
    } cases[] = {
        {"the folder made again", false, Standing::folderMadeAgain, nullptr},
        {"a file under the folder's path", false, Standing::file, "bookmarked file was replaced"},
        {"nothing under the path", false, Standing::nothing, "bookmarked file not found"},
        {"a bookmark made by another system", true, Standing::folderMadeAgain, "not a bookmark of this version"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto target = makeFolder("Disk" + std::to_string(++n));
        // The bookmark has to be taken while the first folder stands there, so that it names that
        // folder's inode and not the one made later.
        const auto bookmark = c.foreign ? foreignBookmark() : *Bookmark::bookmarkData(target);
        // If the folder were deleted instead, its inode number could be given to the new folder
        // and the old bookmark would match by chance.
        std::filesystem::rename(target, folder.path / ("Elsewhere" + std::to_string(n))); // its inode stays in use
        if (c.standing == Standing::folderMadeAgain)
            makeFolder("Disk" + std::to_string(n));
        else if (c.standing == Standing::file)
            testing::writeBytes(target, {1});
        // The log grows over all cases, so each one compares with the count from before its own
        // resolution.
        const int before = c.logLine ? logged(c.logLine) : 0;

        ContentIndex index(services, folder.path / "d.tncachedb", target, bookmark);
        index.resolveTargetBookmarkForSandbox(false);
        EXPECT_EQ(index.targetURL, target);
        if (c.logLine) {
            EXPECT_EQ(index.targetBookmark, bookmark);
            EXPECT_EQ(logged(c.logLine), before + 1);
        } else {
            ASSERT_TRUE(index.targetBookmark);
            EXPECT_NE(*index.targetBookmark, bookmark);
            auto renewed = Bookmark::resolve(*index.targetBookmark);
            ASSERT_TRUE(renewed) << "the bookmark names the folder there now";
            EXPECT_EQ(*renewed, target);
        }
    }
    // Three of the four cases log one message each; the renewed bookmark logs none.
    EXPECT_EQ(logged("Bookmark"), 3);
}

TEST_F(ContentIndexTargetTest, PickingATargetAgain)
{
    const auto chosen = makeFolder("Chosen");
    const auto old = makeFolder("Old");
    struct Case {
        // Two levels of optional tell two answers apart. An empty outer value is a dismissed
        // panel, which cancels and keeps the old target. An empty inner value is an answer without
        // a folder, which counts as ok and clears the target while the bookmark stays.
        std::optional<std::optional<std::filesystem::path>> panel;
        ContentIndex::UIResult result;
        std::optional<std::filesystem::path> target;
        bool bookmarkChanged;
    } cases[] = {
        {std::nullopt, ContentIndex::UIResult::cancel, old, false},
        {std::optional<std::filesystem::path>(), ContentIndex::UIResult::ok, std::nullopt, false},
        {chosen, ContentIndex::UIResult::ok, chosen, true},
    };
    for (const auto& c : cases) {
        ContentIndex index(services, folder.path / "t.tncachedb", old, Bookmark::bookmarkData(old));
        index.documentInfo.suggestedTarget = old;
        prompts->folderAnswers = {c.panel};
        EXPECT_EQ(index.userPickTarget(*prompts), c.result);
        EXPECT_EQ(index.targetURL, c.target);
        // Comparing with newly made data relies on a folder giving the same bookmark bytes each
        // time.
        EXPECT_EQ(index.targetBookmark != Bookmark::bookmarkData(old), c.bookmarkChanged);
        ASSERT_FALSE(prompts->folderPanels.empty());
        EXPECT_EQ(prompts->folderPanels.back().first, old);
        EXPECT_EQ(prompts->folderPanels.back().second, "Choose");
    }
}

TEST_F(ContentIndexTargetTest, EnsuringAccessAsksOnlyForAMissingTarget)
{
    const auto present = makeFolder("Present");
    const auto chosen = makeFolder("Chosen");
    const auto missing = folder.path / "Missing";
    using Answer = ContentIndexPrompts::AlertAnswer;
    // An alert is expected only when there is neither a bookmark nor a folder at the path. A
    // folder that exists gets its bookmark without a question. After the alert, "Continue" and a
    // dismissed panel both leave the cache without a bookmark.
    struct Case {
        std::optional<std::filesystem::path> target;
        bool withBookmark;
        std::optional<Answer> alert; // none: no alert expected
        std::optional<std::optional<std::filesystem::path>> panel;
        std::optional<std::filesystem::path> bookmarked;
    } cases[] = {
        {missing, true, std::nullopt, std::nullopt, std::nullopt}, // a stored bookmark is enough
        {present, false, std::nullopt, std::nullopt, present},
        {missing, false, Answer{1}, std::nullopt, std::nullopt}, // "Continue"
        {std::nullopt, false, Answer{0}, std::nullopt, std::nullopt}, // "Choose...", panel dismissed
        {missing, false, Answer{0}, chosen, chosen},
    };
    for (const auto& c : cases) {
        // The prompts are shared by all cases, so alerts and unused answers of the last one have
        // to go.
        prompts->alerts.clear();
        prompts->alertAnswers.clear();
        if (c.alert)
            prompts->alertAnswers.push_back(*c.alert);
        prompts->folderAnswers = {c.panel};
        // These bytes are only compared, never resolved: a stored bookmark has to come through
        // unchanged even though the target is missing.
        const auto stored = std::vector<std::uint8_t>{1, 2, 3};
        ContentIndex index(services, folder.path / "e.tncachedb", c.target,
                           c.withBookmark ? std::optional(stored) : std::nullopt);
        // True in every case, also when the user found no folder: a missing target doesn't keep
        // the cache from being used.
        EXPECT_TRUE(index.ensureTargetAccess(*prompts));
        ASSERT_EQ(prompts->alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(prompts->alerts[0].buttons, (std::vector<std::string>{"Choose...", "Continue"}));
            EXPECT_EQ(prompts->alerts[0].message,
                      "Tarnivo cannot locate the folder or disk this cache was created for. Please click "
                      "\u201c" "Choose...\u201d to find it.");
        }
        if (c.withBookmark)
            EXPECT_EQ(index.targetBookmark, stored);
        else if (c.bookmarked)
            EXPECT_EQ(*Bookmark::resolve(*index.targetBookmark), *c.bookmarked);
        else
            EXPECT_FALSE(index.targetBookmark);
    }
}

struct SharedCopyTest : ContentIndexTargetTest {
    // A bookmark of a shared copy that is then taken away.
    std::vector<std::uint8_t> bookmarkOfGoneFile(const std::filesystem::path& file)
    {
        testing::writeBytes(file, {1});
        auto bookmark = *Bookmark::bookmarkData(file);
        // Removed only after the bookmark is made, since that needs the file; from here on the
        // bookmark leads nowhere.
        std::filesystem::remove(file);
        return bookmark;
    }
    // A cache with a local file, so nothing is resolved while it is made.
    std::unique_ptr<ContentIndex> sharedCache(std::vector<std::uint8_t> bookmark)
    {
        const auto local = folder.path / "local.tncachedb";
        // This temporary cache exists just to leave a database file on disk. The cache made next
        // finds it and puts off resolving the remote bookmark, so a test can trigger that itself.
        ContentIndex{services, local};
        auto index = std::make_unique<ContentIndex>(services, local, std::nullopt, std::nullopt, std::nullopt,
                                                    bookmark);
        // signalsShown() looks for this name in the activity's title.
        index->displayName = "Team";
        return index;
    }
    std::size_t signalsShown()
    {
        // Activities reach or leave the list through the loop, so it has to run dry before they
        // are counted.
        run.loop->runUntilIdle();
        return std::ranges::count_if(services.activities->items(), [](const auto& item) {
            return item->displayTitle() == "Cache \u201cTeam\u201d: synced copy unavailable";
        });
    }
};

TEST_F(SharedCopyTest, AnUnreachableCopyIsTriedOncePerMountGeneration)
{
    const auto shared = folder.path / "Team.tncachedb";
    const auto bookmark = bookmarkOfGoneFile(shared);
    auto cache = sharedCache(bookmark);
    auto& index = *cache;
    EXPECT_TRUE(index.isShared());

    index.resolveRemoteDBBookmark();
    // The second call makes no attempt, which is why there is one log line and one activity.
    index.resolveRemoteDBBookmark();
    EXPECT_FALSE(index.remoteDBFile);
    EXPECT_EQ(logged("Failed to resolve remote DB bookmark"), 1);
    EXPECT_EQ(signalsShown(), 1u);
    EXPECT_EQ(index.remoteUnavailableActivity()->statusNote(), "Searching the local copy.");

    // The bookmark names the inode: the copy is back once that very file is reachable again.
    testing::writeBytes(shared, {1});
    // The file written anew is another inode that the old bookmark doesn't name, so the cache gets
    // a bookmark that would resolve. The next call still doesn't try it, which shows that the
    // mount notification opens the way and not a changed bookmark.
    index.remoteDBBookmark = Bookmark::bookmarkData(shared);
    index.resolveRemoteDBBookmark();
    EXPECT_FALSE(index.remoteDBFile); // no mount or unmount since the last attempt
    NotificationCenter::defaultCenter().post("DiskDidMount");
    index.resolveRemoteDBBookmark();
    EXPECT_EQ(index.remoteDBFile, shared);
    // Success takes the activity away again and the cache lets go of it.
    EXPECT_EQ(signalsShown(), 0u);
    EXPECT_FALSE(index.remoteUnavailableActivity());
}

// Mirroring writes the shared copy anew by a rename: the bookmark's file is gone, the same cache stands
// under its name, and the bookmark is made again. Anything else under the name is not the copy.
TEST_F(SharedCopyTest, ACacheFileRenamedOverTheCopyResolvesAndRenewsTheBookmark)
{
    const auto shared = folder.path / "Team.tncachedb";
    const auto replacement = folder.path / "replacement";
    // The length is given because the header ends in a zero byte. Without it the string would stop
    // there and hold 15 bytes.
    const std::string sqliteHeader("SQLite format 3\0", 16);
    // Whether a file counts as the copy depends on its content. A bare SQLite header isn't enough,
    // while both cache formats are. The FIFO matters because opening one for reading normally
    // waits for a writer, so a check that did so would hang.
    struct Case {
        const char* what;
        std::function<void()> make; // writes `replacement`, or makes it some other kind of file
        bool resolves;
    } cases[] = {
        {"a current cache file", [&] { ContentIndex{services, replacement}; }, true},
        {"the SQLite header alone",
         [&] { testing::writeBytes(replacement, std::vector<std::uint8_t>(sqliteHeader.begin(), sqliteHeader.end())); },
         false},
        {"a legacy cache file", [&] { legacyFile(replacement); }, true},
        {"a text file", [&] { testing::writeBytes(replacement, {'h', 'i', '\n'}); }, false},
        {"an empty file", [&] { testing::writeBytes(replacement, {}); }, false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(replacement.c_str(), 0600), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeBytes(shared, {1});
        const auto bookmark = *Bookmark::bookmarkData(shared);
        c.make();
        // The rename drops the bookmarked inode and puts another one under the same name, which is
        // what a bookmark alone can't follow.
        std::filesystem::rename(replacement, shared);
        auto cache = sharedCache(bookmark);
        cache->resolveRemoteDBBookmark();
        if (c.resolves) {
            EXPECT_EQ(cache->remoteDBFile, shared);
            ASSERT_TRUE(cache->remoteDBBookmark);
            ASSERT_TRUE(Bookmark::resolve(*cache->remoteDBBookmark)) << "the bookmark was made again";
            EXPECT_EQ(signalsShown(), 0u);
        } else {
            EXPECT_FALSE(cache->remoteDBFile);
            // A rejected file leaves the old bookmark in place, so the original copy can still be
            // found later.
            EXPECT_EQ(cache->remoteDBBookmark, bookmark);
            EXPECT_EQ(signalsShown(), 1u);
        }
        // The cache and its activity have to be gone before the next case, which counts activities
        // from zero again.
        cache.reset();
        run.loop->runUntilIdle();
        std::filesystem::remove(shared);
    }
    // The four rejected files log once each; the two cache files log nothing.
    EXPECT_EQ(logged("bookmarked file was replaced"), 4);
}

TEST_F(SharedCopyTest, StoppingTheSignalRemovesItAndTheNextFailureShowsItAgain)
{
    const auto bookmark = bookmarkOfGoneFile(folder.path / "Team.tncachedb");
    auto cache = sharedCache(bookmark);
    auto& index = *cache;
    index.resolveRemoteDBBookmark();
    ASSERT_EQ(signalsShown(), 1u);
    index.remoteUnavailableActivity()->cancel();
    EXPECT_EQ(signalsShown(), 0u);
    EXPECT_FALSE(index.remoteUnavailableActivity());
    // An unmount allows a new attempt just as a mount does. Without it the next call wouldn't try,
    // and no activity would appear.
    NotificationCenter::defaultCenter().post("DiskDidUnmount");
    index.resolveRemoteDBBookmark();
    EXPECT_EQ(signalsShown(), 1u);
}

TEST_F(SharedCopyTest, OpeningWithoutALocalFileResolvesTheCopyBeforeTheEngineIsChosen)
{
    const auto shared = folder.path / "Team.tncache";
    legacyFile(shared);
    // No file exists at the local path, so the constructor itself resolves the bookmark. The
    // format is then taken from the shared file, which is possible only if its path is known
    // before the engine is picked.
    ContentIndex index(services, folder.path / "local.tncache", std::nullopt, std::nullopt, std::nullopt,
                       Bookmark::bookmarkData(shared));
    EXPECT_EQ(index.remoteDBFile, shared);
    EXPECT_TRUE(index.isOnLegacyLMDBFormat());
}

} // namespace
} // namespace tarnivo

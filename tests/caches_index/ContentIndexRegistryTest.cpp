/*
 * Tests the registry of caches: how files for new caches are named, how dropped folders and cache
 * files become entries, which cache answers for a folder, what removal deletes, and how the timed
 * pass refreshes caches one by one. Each fixture test gets its own defaults and
 * ContentIndexManager, while alerts and panels are answered from queues in prompts, which also
 * record what was asked. Work that finishes later is observed by running run.loop. The timed tests
 * replace registry.startRefresh and move the clock by hand, so they control when a pass starts and
 * when it goes on.
 */
#include "caches/SimpleLMDB.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "caches/index/ContentIndexServices.h"
#include "core/DefaultsStore.h"
#include "tests/caches_index/CacheRegistryTestSupport.h"
#include "tests/core/SafetyLimit.h"

#include <condition_variable>
#include <ctime>

namespace tarnivo {
namespace {

using testing::CacheRegistryFixture;
using Answer = ContentIndexPrompts::AlertAnswer;

struct ContentIndexRegistryTest : CacheRegistryFixture {
    // A build operation reports its end (to the registry, in the timed-refresh tests) after its cache
    // stops being busy: the registry outlives every build.
    ~ContentIndexRegistryTest() override { services.waitForBuilds(); }

    // Declared before the registry, which is constructed with it and so has to be destroyed first.
    DefaultsStore defaults{folder.path / "defaults.json"};
    ContentIndexManager registry{services, false, defaults};
    // New local cache files land here, in the app's folder under the XDG data directory.
    std::filesystem::path appFolder = xdg.dir("data") / "tarnivo";
};

TEST_F(ContentIndexRegistryTest, NewLocalFilesTakeTheFirstFreeName)
{
    const auto photos = makeFolder("Photos");
    EXPECT_EQ(ContentIndexManager::newLocalIndex(photos, false, "tncachedb"), appFolder / "Photos.tncachedb");
    testing::writeBytes(appFolder / "Photos.tncachedb", {});
    // With the plain name and -1 both taken, the next free name is -2. Passing true instead gives
    // back the plain name although that file exists.
    testing::writeBytes(appFolder / "Photos-1.tncachedb", {});
    EXPECT_EQ(ContentIndexManager::newLocalIndex(photos, false, "tncachedb"), appFolder / "Photos-2.tncachedb");
    EXPECT_EQ(ContentIndexManager::newLocalIndex(photos, true, "tncachedb"), appFolder / "Photos.tncachedb");
    // Now the plain name and -1 to -98 are all taken. Photos-99 is still free, yet the call
    // throws, so the search ends at 98.
    for (int n = 2; n <= 98; ++n)
        testing::writeBytes(appFolder / ("Photos-" + std::to_string(n) + ".tncachedb"), {});
    // A try block rather than EXPECT_THROW, because the cause inside the error is checked too.
    try {
        ContentIndexManager::newLocalIndex(photos, false, "tncachedb");
        ADD_FAILURE() << "no error";
    } catch (const ContentIndexError& error) {
        ASSERT_TRUE(error.cause);
        EXPECT_EQ(error.cause->code, 17);
    }
}

TEST(ContentIndexManagerNames, AVolumeLabelBecomesOneFileNameComponent)
{
    const std::string longLabel(150, 'x');
    // Slashes and control characters each turn into a dash, and a name that is empty or ".." falls
    // back to "Cache". The limit is 200 bytes: 150 x, " on " and 100 y make 254, of which 46 y
    // survive. With 199 z and a two-byte é the cut would fall inside the é, so the whole character
    // goes and 199 bytes remain. The literal "\x01" "c" is split because the escape would
    // otherwise swallow the c as another hex digit.
    const struct {
        std::string name, component;
    } cases[] = {
        {"Photos on Backup", "Photos on Backup"},
        {"2020 on ../../etc", "2020 on ..-..-etc"},
        {"a\nb\x01" "c", "a-b-c"},
        {"..", "Cache"},
        {"", "Cache"},
        {longLabel + " on " + std::string(100, 'y'), (longLabel + " on " + std::string(100, 'y')).substr(0, 200)},
        {std::string(199, 'z') + "\u00e9", std::string(199, 'z')}, // never half a character
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentIndexManager::fileNameComponent(c.name), c.component) << c.name;
}

TEST_F(ContentIndexRegistryTest, FolderEntriesComeFromTheCacheThatHoldsTheFolderByWholeComponents)
{
    using Item = ContentIndexFSItem;
    // "a/b" is a string prefix of "a/bc" but not a parent of it, so comparing plain text could
    // pick the wrong cache. Skipping two characters turns the names into b and bc, which gives
    // each cache its own file and a differently named entry.
    for (const char* name : {"a/b", "a/bc"}) {
        const auto target = makeFolder(name);
        auto index = registry.newIndex(target, folder.path / (std::string(name + 2) + ".tncachedb"), std::nullopt);
        index->open();
        // The folder d exists only in the cache, not on disk, so the paths returned below can't
        // come from a directory listing. The file belongs to d because its parentID is d's fsid.
        index->write(Item{.fsid = 1, .parentID = 0, .type = Item::Types::directory, .name = "d"});
        index->write(Item{.fsid = 2, .parentID = 1, .type = Item::Types::file, .name = std::string(name + 2) + ".txt"});
        index->close();
    }
    EXPECT_EQ(registry.loadChildrenFromCache(folder.path / "a/bc/d"),
              std::vector<std::filesystem::path>{folder.path / "a/bc/d/bc.txt"});
    // Without its target a cache answers for the target it was built from.
    registry.indexes()[1]->targetURL.reset();
    EXPECT_EQ(registry.loadChildrenFromCache(folder.path / "a/bc/d"),
              std::vector<std::filesystem::path>{folder.path / "a/bc/d/bc.txt"});
    // A folder that no cache covers gives an empty list, not an error.
    EXPECT_TRUE(registry.loadChildrenFromCache(folder.path / "elsewhere").empty());
}

TEST_F(ContentIndexRegistryTest, DropsMakeCachesOfFoldersOnly)
{
    const auto first = makeFolder("First");
    const auto second = makeFolder("Second");
    const auto third = makeFolder("Third");
    testing::writeBytes(folder.path / "notes.txt", {'x'});
    const auto shared = folder.path / "Shared.tncachedb";
    std::vector<ContentIndex*> refreshed;
    // Replacing the hook records which caches would be refreshed without building them.
    registry.startRefresh = [&](ContentIndex& index) { refreshed.push_back(&index); };
    // One answer per folder, in the order dropped: First is cancelled, Second goes to the home
    // folder, Third to a chosen location, which is the only one that uses up a file answer.
    prompts->alertAnswers = {Answer{}, Answer{0}, Answer{1}};
    prompts->fileAnswers = {shared};
    registry.userDropped({folder.path / "missing", folder.path / "notes.txt", first, second, third});

    // Five paths were dropped but three alerts shown: the missing path and the plain file are
    // passed over without a question.
    ASSERT_EQ(prompts->alerts.size(), 3u);
    EXPECT_EQ(prompts->alerts[0].message, "Where would you like to save the cache?");
    EXPECT_EQ(prompts->alerts[0].buttons, (std::vector<std::string>{"Home Folder", "Choose Location...", "Cancel"}));
    EXPECT_EQ(prompts->savePanels, std::vector<std::string>{"Third.tncachedb"});
    const auto list = registry.indexes();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->targetURL, second);
    EXPECT_EQ(list[0]->localDBFile, appFolder / "Second.tncachedb");
    EXPECT_FALSE(list[0]->isShared());
    // The file picked in the panel becomes the remote file of the cache.
    EXPECT_EQ(list[1]->remoteDBFile, shared);
    EXPECT_EQ(refreshed, (std::vector<ContentIndex*>{list[0].get(), list[1].get()}));
    // Cancelling leaves neither an entry nor a file behind.
    EXPECT_FALSE(std::filesystem::exists(appFolder / "First.tncachedb"));
}

TEST_F(ContentIndexRegistryTest, TheUpdateOrRebuildAlertAnswersTrueForUpdate)
{
    // The result has three states: the first button gives true, the second false, and both Cancel
    // and a dismissed alert give an empty optional. A caller has to tell false, which asks for a
    // rebuild, from no value, which asks for nothing.
    prompts->alertAnswers = {Answer{0}, Answer{1}, Answer{2}, Answer{}};
    for (auto expected : {std::optional(true), std::optional(false), std::optional<bool>(), std::optional<bool>()})
        EXPECT_EQ(ContentIndexManager::showAlertAskingWhetherToUpdateOrRecreate(), expected);
    EXPECT_EQ(prompts->alerts[0].buttons, (std::vector<std::string>{"Update", "Rebuild (Slower)", "Cancel"}));
}

TEST_F(ContentIndexRegistryTest, ADroppedCacheFileBecomesASharedCacheWithItsOwnLocalCopy)
{
    const auto legacy = folder.path / "x.tncache";
    legacyFile(legacy);
    const auto misnamed = folder.path / "y.tncachedb"; // legacy bytes behind the current extension
    legacyFile(misnamed);
    prompts->alertAnswers = {Answer{1}, Answer{1}}; // "Continue" without a target, twice
    registry.userDropped({legacy});
    // The entry appears only while the loop runs. Waiting for it before the second drop fixes the
    // order of the two entries, and the assertion keeps the indexing below within the list.
    ASSERT_TRUE(run.loop->runUntil([&] { return registry.indexes().size() == 1; }));
    registry.userDropped({misnamed});
    ASSERT_TRUE(run.loop->runUntil([&] { return registry.indexes().size() == 2; }));

    const auto first = registry.indexes()[0];
    EXPECT_EQ(first->localDBFile, appFolder / "x.tncache");
    EXPECT_EQ(first->remoteDBFile, legacy);
    // A cache taken over from a file starts with no automatic updates.
    EXPECT_EQ(first->updatesEvery, Preferences::CachingUpdatesTag::never);
    EXPECT_TRUE(first->isOnLegacyLMDBFormat());
    // The local copy takes its extension from the content: y.tncachedb holds legacy bytes, so the
    // copy is named y.tncache.
    EXPECT_EQ(registry.indexes()[1]->localDBFile, appFolder / "y.tncache");
    EXPECT_EQ(prompts->alerts.size(), 2u);
}

TEST_F(ContentIndexRegistryTest, RemovingTakesEveryEntryOfTheCacheAndItsLocalFileOnly)
{
    // The second path is the local file, the third the shared copy. The shared file is written by
    // the test, so that its survival can be checked after the removal.
    const auto index = registry.newIndex(makeFolder("Photos"), folder.path / "Photos.tncachedb",
                                         folder.path / "Shared.tncachedb");
    testing::writeBytes(folder.path / "Shared.tncachedb", {1});
    registry.newIndex(makeFolder("Music"), folder.path / "Music.tncachedb", std::nullopt);
    EXPECT_EQ(registry.cacheWithID(index->id), index);
    EXPECT_FALSE(registry.isIndexing());
    EXPECT_FALSE(registry.isIndexing(folder.path / "Photos"));
    registry.remove(index);
    ASSERT_EQ(registry.indexes().size(), 1u);
    EXPECT_EQ(registry.indexes()[0]->displayName, "Music");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "Photos.tncachedb"));
    EXPECT_TRUE(std::filesystem::exists(folder.path / "Shared.tncachedb"));
    // The test still holds the removed cache, so its id can be read, but the registry no longer
    // finds it.
    EXPECT_EQ(registry.cacheWithID(index->id), nullptr);
}

TEST_F(ContentIndexRegistryTest, TheLegacyAlertNamesTheCachesWithContentUntilItIsSuppressed)
{
    registry.showLegacyContentCacheAlertIfNeeded();
    EXPECT_TRUE(prompts->alerts.empty()); // no caches
    const auto legacy = folder.path / "Old.tncache";
    legacyFile(legacy);
    // Both caches use the same legacy file and differ only in lastIndexMode. The alert lists
    // Texts, which was indexed with content, and leaves out Names, whose mode is off.
    for (auto mode : {ContentIndex::ContentIndexMode::textDocuments, ContentIndex::ContentIndexMode::off}) {
        auto index = registry.newIndex(makeFolder(mode == ContentIndex::ContentIndexMode::off ? "Names" : "Texts"),
                                       legacy, std::nullopt);
        index->documentInfo.lastIndexMode = mode;
    }
    // The first alert is answered with button 1, which opens the settings, and no suppression, so
    // the second call asks again. That one is answered with OK and suppression, so the third call
    // shows nothing: three calls, two alerts, settings opened once.
    prompts->alertAnswers = {Answer{1, false}, Answer{0, true}};
    registry.showLegacyContentCacheAlertIfNeeded();
    registry.showLegacyContentCacheAlertIfNeeded();
    registry.showLegacyContentCacheAlertIfNeeded();
    ASSERT_EQ(prompts->alerts.size(), 2u);
    EXPECT_EQ(prompts->alerts[0].message, "Some caches need to be rebuilt");
    EXPECT_EQ(prompts->alerts[0].informativeText,
              "The following caches include file content and haven't been upgraded to Tarnivo's newer cache "
              "format:\n\nTexts\n\nRebuild them in Settings \u2192 Caching (select the cache, click Refresh, "
              "then choose Rebuild). These caches will be automatically rebuilt in a future version of Tarnivo.");
    EXPECT_EQ(prompts->alerts[0].buttons, (std::vector<std::string>{"OK", "Open Cache Settings"}));
    EXPECT_TRUE(prompts->alerts[0].showsSuppressionButton);
    EXPECT_EQ(prompts->settingsOpened, 1);
    // The choice is kept in the defaults, not just in the registry object.
    EXPECT_TRUE(defaults.boolValue("legacyContentCacheAlertSuppressed"));
}

// The local date of today at `hour`:`minute`:`second`, as the clock's date.
Clock::Date today(int hour, int minute, int second)
{
    // The day comes from the system's time, not from run.clock, which the tests then set to the
    // result.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies at the requested hour. The
    // flag copied from the present moment could be wrong for 03:15 on a day when the clocks
    // change, and shift the result by an hour.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

struct TimedRefreshTest : ContentIndexRegistryTest {
    double seconds(Clock::Date date) { return durationToSeconds(date.time_since_epoch()); }

    // Caches of small folders whose builds stop at their first pause until `release()`; the registry
    // hears of every build's end, as the shared one does.
    void cachesThatWait(int count)
    {
        for (int n = 0; n < count; ++n) {
            const auto name = "F" + std::to_string(n);
            test::writeFile(folder.path / name / "a.txt");
            registry.newIndex(folder.path / name, folder.path / (name + ".tncachedb"), std::nullopt);
        }
        // A build pauses as long as a search seems to be running, and each pause calls onSleep,
        // which blocks until release(). The time limit keeps a failed test from hanging the build
        // for ever, and the predicate copes with a release that came before the wait.
        services.searching = [this] { return !released; };
        services.onSleep = [this] {
            std::unique_lock hold(gateLock);
            gate.wait_for(hold, test::safetyLimit, [this] { return released.load(); });
        };
        // This closes the chain: startRefresh begins a real build, and the end of that build asks
        // the registry for the next cache.
        services.scripted->buildOperationEnded = [this] { registry.performNextTimedIndexRefresh(); };
        registry.startRefresh = [this](ContentIndex& index) {
            order.push_back(index.displayName);
            index.refresh(false);
        };
        defaults.set("fileContentCachingTimeUpdatesEnabled", true);
        // The clock stands 30 s into the minute that is set, so the next
        // startScheduldedRefreshIfNeeded() begins a pass.
        defaults.set("fileContentCachingUpdateTime", seconds(today(3, 15, 0)));
        run.clock->setNow(today(3, 15, 30));
    }
    void release()
    {
        // The flag is set under the lock. Otherwise it could change between the waiter's check and
        // its sleep, the notification would be lost, and the build would sit until the time limit.
        std::lock_guard hold(gateLock);
        released = true;
        gate.notify_all();
    }
    bool busy(int n) { return registry.indexes()[n]->isBusy(); }

    std::vector<std::string> order;
    // Atomic because the searching callback reads it without taking gateLock.
    std::atomic<bool> released = false;
    std::mutex gateLock;
    std::condition_variable gate;
};

TEST_F(TimedRefreshTest, APassStartsOnceInTheMinuteTheUserSet)
{
    for (int n = 0; n < 3; ++n)
        registry.newIndex(makeFolder("F" + std::to_string(n)), folder.path / ("F" + std::to_string(n) + ".tncachedb"),
                          std::nullopt);
    defaults.set("fileContentCachingUpdateTime", seconds(today(3, 15, 0)));
    run.clock->setNow(today(3, 15, 30));
    registry.startScheduldedRefreshIfNeeded();
    EXPECT_FALSE(registry.isDoingScheduldedRefresh()); // timed updates are off

    defaults.set("fileContentCachingTimeUpdatesEnabled", true);
    // The set time is 03:15:00. 20 s before it is too early, 30 s after it is inside the minute,
    // and 80 s after it is too late.
    struct Firing {
        Clock::Date at;
        bool starts;
    } firings[] = {{today(3, 14, 40), false}, {today(3, 15, 30), true}, {today(3, 16, 20), false}};
    for (const auto& firing : firings) {
        run.clock->setNow(firing.at);
        registry.startScheduldedRefreshIfNeeded();
        EXPECT_EQ(registry.isDoingScheduldedRefresh(), firing.starts);
        // Ends the pass that a firing may have begun, so the next one is judged from a clean
        // state.
        registry.cancelAll();
    }
    // Started 30 s ago: not again in the same minute.
    defaults.set("fileContentCachingUpdateLastTime", seconds(today(3, 15, 5)));
    run.clock->setNow(today(3, 15, 35));
    registry.startScheduldedRefreshIfNeeded();
    EXPECT_FALSE(registry.isDoingScheduldedRefresh());
}

TEST_F(TimedRefreshTest, ThePassRefreshesTheCachesOneAfterAnotherInRegistryOrder)
{
    for (int n = 0; n < 3; ++n)
        registry.newIndex(makeFolder("F" + std::to_string(n)), folder.path / ("F" + std::to_string(n) + ".tncachedb"),
                          std::nullopt);
    std::vector<std::string> order;
    // This hook builds nothing, so no end is ever reported; the test calls
    // performNextTimedIndexRefresh() itself in place of each finished build.
    registry.startRefresh = [&](ContentIndex& index) { order.push_back(index.displayName); };
    defaults.set("fileContentCachingTimeUpdatesEnabled", true);
    defaults.set("fileContentCachingUpdateTime", seconds(today(3, 15, 0)));
    run.clock->setNow(today(3, 14, 40));
    registry.startup();
    // 03:14:40 plus 50 s is 03:15:30, inside the set minute. The loop then has to run before the
    // firing takes effect.
    run.clock->advance(50.0); // 03:15:30, the first firing
    run.loop->runUntilIdle();
    EXPECT_EQ(order, std::vector<std::string>{"F0"});
    // Each refresh that ends moves the pass on.
    registry.performNextTimedIndexRefresh();
    run.loop->runUntilIdle();
    registry.performNextTimedIndexRefresh();
    run.loop->runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"F0", "F1", "F2"}));
    // Starting the last cache doesn't end the pass. It ends at the next request for a cache, when
    // none is left, which here is the firing at 03:16:20.
    EXPECT_TRUE(registry.isDoingScheduldedRefresh());
    run.clock->advance(50.0); // the next firing clears the last one
    run.loop->runUntilIdle();
    EXPECT_FALSE(registry.isDoingScheduldedRefresh());
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(TimedRefreshTest, EachCacheWaitsForTheRefreshBeforeIt)
{
    cachesThatWait(2);
    registry.startScheduldedRefreshIfNeeded();
    registry.performNextTimedIndexRefresh();
    run.loop->runUntilIdle();
    EXPECT_EQ(order, std::vector<std::string>{"F0"});
    // A pause shows that the first build is really under way, so the call below meets a busy cache
    // and has to leave the second one alone.
    ASSERT_TRUE(run.loop->runUntil([&] { return services.sleeps > 0; }));
    registry.performNextTimedIndexRefresh(); // a firing while the first still builds
    run.loop->runUntilIdle();
    EXPECT_EQ(order, std::vector<std::string>{"F0"});
    release();
    // Once released, the end of F0's build starts F1 with no further call from the test.
    ASSERT_TRUE(run.loop->runUntil([&] { return order.size() == 2 && !registry.isIndexing(); }));
    EXPECT_EQ(order, (std::vector<std::string>{"F0", "F1"}));
    EXPECT_TRUE(registry.indexes()[1]->documentInfo.numberOfFSItems);
    // The end of F1's build asks for another cache, finds none and so closes the pass.
    ASSERT_TRUE(run.loop->runUntil([&] { return !registry.isDoingScheduldedRefresh(); }));
}

TEST_F(TimedRefreshTest, CancellingEverythingEndsThePassAndStopsTheBuild)
{
    cachesThatWait(2);
    registry.startScheduldedRefreshIfNeeded();
    registry.performNextTimedIndexRefresh();
    ASSERT_TRUE(run.loop->runUntil([&] { return services.sleeps > 0; }));
    // The pass is over at once, but the build only gets a flag and is still blocked in its pause.
    // It can act on the flag only after release().
    registry.cancelAll();
    EXPECT_FALSE(registry.isDoingScheduldedRefresh());
    EXPECT_TRUE(registry.indexes()[0]->shouldCancel);
    EXPECT_FALSE(registry.indexes()[1]->shouldCancel); // not busy
    release();
    ASSERT_TRUE(run.loop->runUntil([&] { return !registry.isIndexing(); }));
    // Runs whatever the ended build has posted. With the pass closed, its report must not start
    // F1.
    run.loop->runUntilIdle();
    EXPECT_EQ(order, std::vector<std::string>{"F0"});
    EXPECT_FALSE(registry.indexes()[0]->documentInfo.numberOfFSItems); // stopped before it finished
}

} // namespace
} // namespace tarnivo

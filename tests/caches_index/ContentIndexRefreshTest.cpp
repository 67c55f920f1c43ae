/*
 * Exercises how a ContentIndex decides that it is due for a refresh and what a queued build then
 * does to it. RefreshFixture supplies scripted services, a target folder with one file and a clock
 * pinned to local noon. Refresh requests put their work on ContentIndex::indexBuildQueue(), a
 * static queue that outlives each test. So the tests drain it with settle() before they read a
 * build's result, and park a gate operation on it when a request has to stay queued.
 */
#include "tests/caches_index/CacheBuildTestSupport.h"

#include "caches/SimpleLMDB.h"
#include "core/SerialQueue.h"
#include "query/DateHelper.h"

#include <future>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Tag = Preferences::CachingUpdatesTag;
using State = ContentIndex::ContentIndexLMDBState;

double since2001(double seconds1970)
{
    // 978307200 is 1 January 2001 UTC in Unix seconds, so that instant maps to 0 and earlier ones
    // are negative.
    return seconds1970 - 978307200.0;
}

struct RefreshFixture {
    test::ScriptedCacheServices services;
    test::TempFolder temp;
    std::filesystem::path target = temp.path / "t";
    int made = 0;

    RefreshFixture()
    {
        test::writeFile(target / "a.txt");
        // Noon of 15 December 2026 in the process's zone.
        auto calendar = currentCalendar();
        // This value only picks the day. The second setNow() moves the clock to local noon of that
        // day, so the ages in the cases land on the same local times in whatever zone the test
        // runs.
        services.clock->setNow(Clock::Date(std::chrono::seconds(1797422400)));
        noon = *startOfDay(*calendar, now()) + 12 * 3600;
        services.clock->setNow(Clock::Date(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(noon))));
        services.defaults.set("diskCatalogCaching", true);
    }
    // Builds work with the services and the temp folder, so the queue has to be empty before those
    // members are destroyed.
    ~RefreshFixture() { ContentIndex::indexBuildQueue().waitUntilAllOperationsAreFinished(); }

    double now() const { return durationToSeconds(services.clock->now().time_since_epoch()); }
    std::shared_ptr<ContentIndex> cache(std::optional<std::filesystem::path> at = std::nullopt)
    {
        // The counter yields c0, c1 and so on, so no cache opens a file that an earlier one has
        // built.
        return std::make_shared<ContentIndex>(services,
                                              temp.path / ("c" + std::to_string(made++) + ".tncachedb"),
                                              at ? at : std::optional(target));
    }
    void settle() { ContentIndex::indexBuildQueue().waitUntilAllOperationsAreFinished(); }

    double noon = 0;
};

TEST(ContentIndexRefreshTest, ASearchRefreshesACacheOnlyWhenItsPolicyMakesItDue)
{
    RefreshFixture f;
    // With the clock at 12:00, the day policy goes by local days and not by 24-hour spans: 6 *
    // 3600 s ago is 06:00 today and not due, 12 * 3600 + 60 s ago is 23:59 yesterday and due.
    // Under Tag::defaultTiming the global value decides, and 250, which matches no tag, leaves the
    // cache alone. In the last row the clock cancels out and lastUpdated becomes -63114076800.
    struct Case {
        const char* what;
        bool caching;
        bool timed;
        Tag policy;
        std::int64_t global;
        double builtSecondsAgo; // negative: in the future
        bool due;
    } cases[] = {
        {"caching off", false, false, Tag::day, 500, 1e6, false},
        {"timed updates on", true, true, Tag::day, 500, 1e6, false},
        {"never", true, false, Tag::never, 500, 1e9, false},
        {"global week, 8 days", true, false, Tag::defaultTiming, 500, 8 * 86400, true},
        {"global week, 6 days", true, false, Tag::defaultTiming, 500, 6 * 86400, false},
        {"global without a tag", true, false, Tag::defaultTiming, 250, 1e9, false},
        {"own month over global day", true, false, Tag::month, 200, 2 * 86400, false},
        {"two days, 3 days", true, false, Tag::twoDays, 500, 3 * 86400, true},
        {"fortnight, far future", true, false, Tag::fortnight, 500, -20 * 86400, true},
        {"day, this morning", true, false, Tag::day, 500, 6 * 3600, false},
        {"day, last night 23:59", true, false, Tag::day, 500, 12 * 3600 + 60, true},
        {"never built", true, false, Tag::threeDays, 500, f.now() + 63114076800.0 - 978307200.0, true},
    };
    for (const auto& c : cases) {
        f.services.defaults.set("diskCatalogCaching", c.caching);
        f.services.defaults.set("fileContentCachingTimeUpdatesEnabled", c.timed);
        f.services.defaults.set("updateCachesEvery", c.global);
        auto cache = f.cache();
        cache->updatesEvery = c.policy;
        cache->documentInfo.lastUpdated = since2001(f.now() - c.builtSecondsAgo);
        EXPECT_EQ(cache->scheduleRefreshIfNeeded(), c.due) << c.what;
        EXPECT_EQ(cache->state() != State::none, c.due) << c.what;
        // A build started by this case must end before the next case changes the defaults.
        f.settle();
    }
}

TEST(ContentIndexRefreshTest, AppRestartRefreshesOncePerRunAndRequestsWhileQueuedAreDropped)
{
    RefreshFixture f;
    // Hold the build queue so that the first request stays queued.
    std::promise<void> release;
    // Operations run one after another, so the refresh behind this one can't start until the
    // promise is set. That has to happen before settle(), which would otherwise wait for ever.
    ContentIndex::indexBuildQueue().addOperation([gate = release.get_future().share()] { gate.wait(); });
    auto cache = f.cache();
    cache->updatesEvery = Tag::appRestart;
    // Built this very moment, so no policy that goes by age could make it due; appRestart alone
    // does.
    cache->documentInfo.lastUpdated = since2001(f.now());
    EXPECT_TRUE(cache->scheduleRefreshIfNeeded());
    EXPECT_EQ(cache->state(), State::waitingToBuild);
    EXPECT_FALSE(cache->scheduleRefreshIfNeeded()); // busy
    cache->refresh(true);                           // dropped, not remembered
    release.set_value();
    f.settle();
    EXPECT_EQ(f.services.operationsEnded, 1);
    EXPECT_EQ(cache->state(), State::none);
    EXPECT_TRUE(cache->documentInfo.numberOfFSItems.has_value()); // built
    EXPECT_FALSE(cache->scheduleRefreshIfNeeded());                // once per run
}

TEST(ContentIndexRefreshTest, TheOperationSkipsACancelledOrMissingTargetAndGoesOn)
{
    RefreshFixture f;
    // This folder is never created, so the build finds no target.
    auto gone = f.cache(f.temp.path / "unmounted");
    gone->refresh(false);
    auto cancelled = f.cache();
    std::promise<void> release;
    ContentIndex::indexBuildQueue().addOperation([gate = release.get_future().share()] { gate.wait(); });
    cancelled->refresh(false);
    // The gate still holds the queue, so the cancel arrives before the build begins.
    cancelled->cancel();
    release.set_value();
    f.settle();
    // A build that is skipped still reports its end.
    EXPECT_EQ(f.services.operationsEnded, 2);
    for (const auto& c : {gone, cancelled}) {
        EXPECT_EQ(c->state(), State::none);
        // The flag is cleared once the operation is over, so it doesn't carry over to a later
        // refresh.
        EXPECT_FALSE(c->shouldCancel);
        EXPECT_FALSE(c->documentInfo.numberOfFSItems.has_value());
    }

    // A change on disk reaches the cache at its next refresh.
    auto cache = f.cache();
    cache->refresh(true);
    f.settle();
    test::writeFile(f.target / "b.txt");
    cache->refresh(true);
    f.settle();
    EXPECT_EQ(cache->documentInfo.numberOfFSItems, 2);
}

TEST(ContentIndexRefreshTest, ALegacyNamesOnlyCacheIsRebuiltInTheCurrentFormat)
{
    RefreshFixture f;
    const auto legacy = f.temp.path / "old.tncache";
    {
        SimpleLMDB db;
        db.open(legacy, true);
        db.put(std::string("x"), "g", "k");
        db.close();
    }
    auto cache = std::make_shared<ContentIndex>(f.services, legacy, f.target);
    cache->updatesEvery = Tag::never;
    EXPECT_FALSE(cache->scheduleRefreshIfNeeded()); // never is asked first
    cache->updatesEvery = Tag::month;
    cache->documentInfo.lastUpdated = since2001(f.now()); // not due by date
    ASSERT_TRUE(cache->isOnLegacyLMDBFormat());
    // The date was ruled out above, so the legacy format is what makes the refresh due.
    EXPECT_TRUE(cache->scheduleRefreshIfNeeded());
    f.settle();
    EXPECT_FALSE(cache->isOnLegacyLMDBFormat());
    EXPECT_FALSE(cache->documentInfo.isDirty);
    // The one item is a.txt; the target folder itself isn't counted.
    EXPECT_EQ(cache->documentInfo.numberOfFSItems, 1);
    EXPECT_FALSE(cache->upgradeStorageEngineIfEligible());
}

} // namespace
} // namespace tarnivo

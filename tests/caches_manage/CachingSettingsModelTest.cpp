/*
 * Drives a caching settings model, its row texts and its pane settings against a real cache
 * registry in a temporary folder, with recorded callbacks in place of the screen. Each test adds
 * caches through the fixture, calls the model, then uses turn() to move the clock and run the
 * loop, so timers and prompts act at known moments. The model's revision number and tick interval
 * stand for what the rows would see. A change in the registry reaches a non-observing model
 * through reload(), so the order of change, reload and check matters. Builds are held with a gate
 * wherever a test needs a cache to stay busy.
 */
#include "caches/manage/CachingSettingsModel.h"

#include <fstream>


#include "caches/index/ContentIndexServices.h"
#include "caches/index/SavedCacheList.h"
#include "caches/manage/CachingPane.h"
#include "caches/manage/CacheRowPresentation.h"
#include "core/ActivityController.h"
#include "core/ActivityItem.h"
#include "core/DefaultsStore.h"
#include "core/SerialQueue.h"
#include "tests/caches_index/CacheRegistryTestSupport.h"
#include "tests/core/ScopedLocale.h"

namespace tarnivo {
namespace {

using Answer = ContentIndexPrompts::AlertAnswer;
using State = ContentIndex::ContentIndexLMDBState;
using testing::BuildGate;

// Members are built in the order written: defaults must come before the registry, which takes it
// as an argument, and is destroyed after it.
struct CachingSettingsModelTest : testing::CacheRegistryFixture {
    CachingSettingsModelTest() { Preferences::startup(std::nullopt, defaults); }

    DefaultsStore defaults{folder.path / "defaults.json"};
    ContentIndexManager registry{services, false, defaults};
    bool scheduledRefresh = false;
    std::vector<std::filesystem::path> revealed;
    int beeps = 0;
    std::vector<Error> errors;

    // The callbacks capture this and read the fixture at call time, so a test can flip
    // scheduledRefresh after the model is made. The model must not call them once the fixture is
    // gone.
    std::shared_ptr<CachingSettingsModel> makeModel(bool observes = false)
    {
        return CachingSettingsModel::create({.isDoingScheduledRefresh = [this] { return scheduledRefresh; },
                                             .manager = &registry,
                                             .activities = services.activities,
                                             .prompts = prompts,
                                             .reveal = [this](const auto& file) { revealed.push_back(file); },
                                             .beep = [this] { ++beeps; },
                                             .showError = [this](const Error& e) { errors.push_back(e); },
                                             .clock = run.clock},
                                            observes);
    }
    // Both the target folder and the database path come from the name, so names within one test
    // must differ. The database lies beside the target, not inside it. No build is started here.
    std::shared_ptr<ContentIndex> addCache(const std::string& name)
    {
        const auto target = makeFolder(name);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the index is made.
        std::ofstream(target / "a.txt") << "words";
        return registry.newIndex(target, folder.path / (name + ".tncachedb"), std::nullopt);
    }
    // Time moves first and the loop runs after, so work that has come due is done before the
    // caller checks. One large step is not the same as many small ones: a timer sees just the
    // final time.
    void turn(double seconds = 0.02)
    {
        run.clock->advance(seconds);
        run.loop->runUntilIdle();
    }
};

TEST_F(CachingSettingsModelTest, ReloadKeepsAMovedSelectionAndDropsAGoneOne)
{
    auto model = makeModel();
    EXPECT_TRUE(model->caches().empty()); // nothing is read before the pane asks
    auto a = addCache("A"), b = addCache("B"), c = addCache("C");
    Preferences::PostDidChangeNotification();
    turn();
    EXPECT_TRUE(model->caches().empty()); // a model made without observing hears nothing
    model->reload();
    ASSERT_EQ(model->caches().size(), 3u);

    struct Step {
        std::optional<int> selected; // index before the step, none for no selection
        int delta;
        int expected;
    } steps[] = {{0, -1, 0}, {2, +1, 2}, {1, +1, 2}, {std::nullopt, +1, 0}, {std::nullopt, -1, 2}, {std::nullopt, 0, 2}};
    // Moves stop at both ends: index 2 by +1 stays 2. With no selection, +1 picks the first row,
    // while -1 and 0 both pick the last.
    for (const auto& step : steps) {
        model->setSelectedID(step.selected ? std::optional(model->caches()[std::size_t(*step.selected)]->id)
                                           : std::nullopt);
        model->moveSelection(step.delta);
        EXPECT_EQ(model->selectedID(), model->caches()[std::size_t(step.expected)]->id)
            << (step.selected ? *step.selected : -1) << " by " << step.delta;
    }

    // The selection is an id, not an index, so removing A, which shifts C from index 2 to 1, must
    // leave it valid.
    model->setSelectedID(c->id);
    registry.remove(a);
    model->reload();
    EXPECT_EQ(model->selectedCache(), c); // moved up one, still selected
    registry.remove(c);
    // Read after the removal, so the one step expected below belongs to the reload alone, even
    // though the list and the selection both change in it.
    const int before = model->revision();
    model->reload();
    EXPECT_EQ(model->selectedID(), std::nullopt);
    EXPECT_EQ(model->revision(), before + 1);
    registry.remove(b);
    model->reload();
    model->moveSelection(1); // an empty list: nothing happens
    EXPECT_EQ(model->selectedID(), std::nullopt);
}

TEST_F(CachingSettingsModelTest, RefreshNeedsOneSelectedIdleCacheWithItsTargetAndNoScheduledRefresh)
{
    auto model = makeModel(true);
    auto cache = addCache("Docs");
    turn(); // the list's save reloads the observing model
    EXPECT_FALSE(model->canRefresh()); // nothing selected
    model->setSelectedID(cache->id);
    EXPECT_TRUE(model->canRefresh());
    scheduledRefresh = true;
    EXPECT_FALSE(model->canRefresh());
    scheduledRefresh = false;
    // The target is looked up at the time of the question: moving the folder away and back changes
    // the answer with no reload in between.
    std::filesystem::rename(*cache->targetURL, folder.path / "away");
    EXPECT_FALSE(model->canRefresh()); // its disk is not there
    std::filesystem::rename(folder.path / "away", *cache->targetURL);
    // While the gate is held the build cannot finish, which keeps the cache in its waiting state
    // for the check.
    BuildGate gate;
    cache->refresh(true);
    EXPECT_FALSE(model->canRefresh()); // waiting to build
    gate.release();
    ASSERT_TRUE(services.waitForBuilds());
    // The static form takes the caches and the scheduled-refresh flag directly. An empty list
    // gives false even when nothing else is running.
    EXPECT_TRUE(CachingSettingsModel::canRefresh({cache}, false));
    EXPECT_FALSE(CachingSettingsModel::canRefresh({}, false));
}

TEST_F(CachingSettingsModelTest, ABusyCacheTicksTheRevisionOnceASecondWithOneTimer)
{
    auto model = makeModel();
    auto cache = addCache("Docs");
    BuildGate gate;
    cache->refresh(true);
    model->reload();
    ASSERT_EQ(model->tickInterval(), 1.0);
    int revision = model->revision();
    // This reload raises the revision by one itself, hence the adjustment below. A second timer
    // would then show up as two steps per second in the loop.
    model->reload(); // a second check while busy starts no second timer
    revision += 1;
    for (int second = 1; second <= 3; ++second) {
        // Half a second in, nothing may have changed; the full second brings exactly one step.
        // Checking both halves catches a timer that runs too fast as well as one that is doubled.
        turn(0.5);
        EXPECT_EQ(model->revision(), revision);
        turn(0.5);
        EXPECT_EQ(model->revision(), ++revision) << "second " << second;
    }
    gate.release();
    ASSERT_TRUE(services.waitForBuilds());
    // Without this the finished build would leave a fresh "Updated ... ago" text, which needs
    // ticks of its own, and the timer would rightly go on.
    cache->documentInfo.lastUpdated = ContentIndex::distantPast; // "Not cached yet" never changes
    turn(1.0); // the first tick after the build ends stops the timer
    EXPECT_EQ(model->tickInterval(), std::nullopt);
    // Read again because the tick that stops the timer may itself have raised the revision. Three
    // more seconds must then add nothing.
    revision = model->revision();
    turn(3.0);
    EXPECT_EQ(model->revision(), revision);
}

TEST_F(CachingSettingsModelTest, UpdatedAgoTextsTickAtThePaceTheyChange)
{
    test::ScopedLocale english("en_US");
    auto model = makeModel();
    auto cache = addCache("Docs");
    // Works out the text from the clock directly, without the model, so the tests below compare
    // the pace of the ticks with what a row would really say.
    const auto summary = [&] {
        const double now = CacheRowPresentation::secondsSince2001(run.clock->now());
        return CacheRowPresentation::of(*cache, nullptr, now).secondLine;
    };
    // Just built: the text counts seconds, so the rows are told each second.
    cache->documentInfo.lastUpdated = CacheRowPresentation::secondsSince2001(run.clock->now());
    model->reload();
    EXPECT_EQ(model->tickInterval(), 1.0);
    int revision = model->revision();
    // The extra half second keeps later checks away from the exact moment of a tick. At 1.5 s one
    // tick has passed and the text rounds down to 1 second.
    turn(1.5);
    EXPECT_EQ(model->revision(), revision + 1);
    EXPECT_EQ(summary(), "Updated 1 second ago");
    for (int second = 2; second <= 9; ++second)
        turn(1.0);
    // The clock is now at 1.5 + 8 = 9.5 s, so nine ticks have come since the reload.
    EXPECT_EQ(model->revision(), revision + 9);
    EXPECT_EQ(summary(), "Updated 9 seconds ago");
    // Past a minute the text counts minutes: one tick a minute, then, past an hour, one an hour.
    for (int second = 10; second <= 60; ++second)
        turn(1.0);
    // After 51 more turns the age is 60.5 s, and the tick in that turn changes the pace.
    EXPECT_EQ(model->tickInterval(), 60.0);
    revision = model->revision();
    // Age 90.5 s still reads as one minute, so no tick is due. The next half minute gives 120.5 s
    // and the change to two minutes.
    turn(30.0);
    EXPECT_EQ(model->revision(), revision);
    turn(30.0);
    EXPECT_EQ(model->revision(), revision + 1);
    EXPECT_EQ(summary(), "Updated 2 minutes ago");
    for (int minute = 3; minute <= 60; ++minute)
        turn(60.0);
    // 58 turns of a minute bring the age from 120.5 s to 3600.5 s, just past the hour.
    EXPECT_EQ(model->tickInterval(), 3600.0);
    // A build asks for seconds again at once.
    BuildGate gate;
    cache->refresh(true);
    // The reload has to replace the hour-long wait already running; otherwise the busy row would
    // stand still until it ended.
    model->reload();
    EXPECT_EQ(model->tickInterval(), 1.0);
    gate.release();
    ASSERT_TRUE(services.waitForBuilds());
}

TEST_F(CachingSettingsModelTest, RemovingAsksThenWaitsForABuildToStop)
{
    auto model = makeModel();
    auto idle = addCache("Idle"), busy = addCache("Busy");
    model->reload();
    model->removeSelected(); // nothing selected: no question
    // Lets the loop run before the check, so a question asked late would still be caught.
    turn();
    EXPECT_TRUE(prompts->alerts.empty());

    model->setSelectedID(idle->id);
    // Button 1 cancels and button 0 confirms. Answers are set before the call because the question
    // is put while the loop runs in turn().
    prompts->alertAnswers = {Answer{.button = 1}};
    model->removeSelected();
    turn();
    ASSERT_EQ(prompts->alerts.size(), 1u);
    EXPECT_EQ(prompts->alerts[0].message, "Remove the cache for \u201cIdle\u201d?");
    EXPECT_EQ(prompts->alerts[0].informativeText, "Any cache being updated is stopped first.");
    EXPECT_EQ(model->caches().size(), 2u); // "Cancel"

    prompts->alertAnswers = {Answer{.button = 0}};
    model->removeSelected();
    turn();
    EXPECT_EQ(model->caches().size(), 1u);
    // Removing a cache deletes its database file too, not just its entry in the list.
    EXPECT_FALSE(std::filesystem::exists(idle->localDBFile));

    BuildGate gate;
    busy->refresh(true);
    model->reload();
    model->setSelectedID(busy->id);
    prompts->alertAnswers = {Answer{.button = 0}};
    model->removeSelected();
    turn();
    EXPECT_TRUE(busy->shouldCancel); // stopped once, then polled
    // The held build outlasts four polls, and the cache must stay listed all that time: its
    // removal waits for the build, not for a number of tries.
    for (int poll = 0; poll < 4; ++poll)
        turn(CachingSettingsModel::removeRetryInterval);
    EXPECT_EQ(model->caches().size(), 1u);
    gate.release();
    ASSERT_TRUE(services.waitForBuilds());
    // The end of the build does not remove the cache at once; the next poll does, so one more
    // interval must pass.
    turn(CachingSettingsModel::removeRetryInterval);
    EXPECT_TRUE(model->caches().empty());
}

TEST_F(CachingSettingsModelTest, UpdateOrRebuild)
{
    auto model = makeModel();
    auto cache = addCache("Docs");
    model->reload();
    model->setSelectedID(cache->id);

    prompts->alertAnswers = {Answer{.button = 2}}; // Cancel
    // Cancelling must leave the revision alone, so the rows are not told of a change that never
    // happened.
    int revision = model->revision();
    model->refreshSelected();
    turn();
    EXPECT_EQ(model->revision(), revision);
    EXPECT_FALSE(cache->isBusy());

    BuildGate gate;
    prompts->alertAnswers = {Answer{.button = 1}}; // Rebuild
    model->refreshSelected();
    turn();
    // Rebuild differs from a plain update in marking the cache dirty before the build is queued.
    EXPECT_TRUE(cache->documentInfo.isDirty);
    EXPECT_EQ(cache->state(), State::waitingToBuild);
    // No reload is called by the test here: refreshSelected() must start the one-second ticks
    // itself.
    EXPECT_EQ(model->tickInterval(), 1.0);
    prompts->alertAnswers = {Answer{.button = 0}}; // Update while waiting: no second build
    model->refreshSelected();
    turn();
    gate.release();
    ASSERT_TRUE(run.loop->runUntil([&] { return services.operationsEnded == 1; }));
    // Gives a second build, had one been queued, a chance to end and be counted before the final
    // check.
    turn();
    EXPECT_EQ(services.operationsEnded, 1);
}

TEST_F(CachingSettingsModelTest, DetailsActions)
{
    auto model = makeModel();
    auto cache = addCache("Docs");
    model->reload();
    model->setUpdatesEvery(Preferences::CachingUpdatesTag::day, *cache);
    EXPECT_EQ(cache->updatesEvery, Preferences::CachingUpdatesTag::day);
    // Decodes the list from the defaults store rather than asking the cache, which shows that the
    // setter also saved it.
    const auto saved = SavedIndexInfo::decode(defaults.string("SavedIndexInfoV2").value_or("[]"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].updatesEvery, 200); // the list was saved

    int revision = model->revision();
    model->setIndexMode(cache->documentInfo.lastIndexMode, *cache); // the same mode: written never, reloaded
    EXPECT_FALSE(cache->documentInfo.isDirty);
    EXPECT_EQ(model->revision(), revision + 1);
    // A mode other than the last one used marks the cache dirty but starts no build.
    model->setIndexMode(ContentIndex::ContentIndexMode::textDocuments, *cache);
    EXPECT_TRUE(cache->documentInfo.isDirty);
    EXPECT_FALSE(cache->isBusy()); // takes effect at the next build

    // The shared file when it exists, else the local one, else a beep.
    const auto shared = folder.path / "shared.tncachedb", local = folder.path / "local.tncachedb";
    // Neither file exists yet, so there is nothing to reveal. The files are then created one by
    // one, local first, to show that the shared one wins when both are there.
    EXPECT_EQ(CachingSettingsModel::databaseFileToReveal(shared, local), std::nullopt);
    std::ofstream(local) << "x";
    EXPECT_EQ(CachingSettingsModel::databaseFileToReveal(shared, local), local);
    std::ofstream(shared) << "x";
    EXPECT_EQ(CachingSettingsModel::databaseFileToReveal(shared, local), shared);
    std::filesystem::remove(cache->localDBFile);
    model->showInFinder(*cache);
    EXPECT_EQ(beeps, 1);
}

TEST_F(CachingSettingsModelTest, RowTexts)
{
    test::ScopedLocale english("en_US");
    auto cache = addCache("Docs");
    // A fixed time in seconds since 2001, passed in by hand, so the ages do not depend on any
    // clock. For example, now - 300 gives 5 minutes.
    const double now = 800000000;
    auto row = CacheRowPresentation::of(*cache, nullptr, now);
    EXPECT_EQ(row.secondLine, "Not cached yet");
    EXPECT_EQ(row.trailing, CacheRowPresentation::Trailing::text);
    EXPECT_FALSE(row.dimmed);

    cache->documentInfo.lastUpdated = now - 300;
    cache->documentInfo.numberOfFSItems = 12345;
    // Sizes count in decimal units: 2,400,000 bytes read as 2.4 MB, where units of 1,048,576 bytes
    // would give 2.3.
    std::ofstream(cache->localDBFile) << std::string(2'400'000, 'x');
    row = CacheRowPresentation::of(*cache, nullptr, now);
    EXPECT_EQ(row.secondLine, "Updated 5 minutes ago");
    EXPECT_EQ(row.trailingText, "12,345 items, 2.4 MB");
    // An empty file and no item count leave nothing to say, so the text is empty rather than "0
    // items".
    std::ofstream(cache->localDBFile, std::ios::trunc).close();
    cache->documentInfo.numberOfFSItems.reset();
    EXPECT_EQ(CacheRowPresentation::of(*cache, nullptr, now).trailingText, "");

    {
        // The gate is not released by hand; leaving the block has to open it, as the wait after
        // the block needs the build to end.
        BuildGate gate;
        cache->refresh(true);
        row = CacheRowPresentation::of(*cache, nullptr, now);
        EXPECT_EQ(row.trailing, CacheRowPresentation::Trailing::badge);
        EXPECT_EQ(row.trailingText, "Queued");
    }
    ASSERT_TRUE(services.waitForBuilds());

    // The build has ended by now, so the progress and the "Updating" badge come from this
    // activity, not from the state of the cache.
    auto activity = ActivityItem::create(cache->id, "Docs", "Cached", "Caching", ActivityItem::Image::cache, false, {},
                                         services.activities);
    row = CacheRowPresentation::of(*cache, activity, now);
    EXPECT_TRUE(row.showsProgress);
    EXPECT_FALSE(row.reservesItemSpace); // the cache reads no document contents
    EXPECT_EQ(row.trailing, CacheRowPresentation::Trailing::badge); // nothing can stop it
    EXPECT_EQ(row.trailingText, "Updating");
    // Having a cancel function, even one that does nothing, is what turns the badge into a button.
    activity->setCancelFunc([](ActivityItem&) {});
    EXPECT_EQ(CacheRowPresentation::of(*cache, activity, now).trailing, CacheRowPresentation::Trailing::cancelButton);
    activity->cancel();
    EXPECT_EQ(CacheRowPresentation::of(*cache, activity, now).trailingText, "Cancelling\u2026");

    std::filesystem::remove_all(*cache->targetURL);
    EXPECT_TRUE(CacheRowPresentation::of(*cache, nullptr, now).dimmed);
}

TEST_F(CachingSettingsModelTest, GeneralSettings)
{
    EXPECT_EQ(CachingPane::descriptionText(false),
              "Caches make searches faster, especially on network disks, and let you search disks that aren't "
              "connected. They're updated when searched, or at a set time, while Tarnivo is open.");
    EXPECT_TRUE(CachingPane::descriptionText(true).ends_with(
        "aren't connected. They're updated at the time set below, while Tarnivo is open."));
    EXPECT_EQ(CachingPane::frequencyTitle(100), "When Tarnivo Opens");
    // A value with no title of its own is shown as its number, so an unknown setting stays
    // visible. The index mode titles do the same.
    EXPECT_EQ(CachingPane::frequencyTitle(450), "450");
    EXPECT_EQ(CachingPane::indexModeTitle(2), "Text Documents and OCR (Slower)");
    EXPECT_EQ(CachingPane::indexModeTitle(7), "7");
    // The test has not written this key, so "Weekly" is what a fresh store gives.
    EXPECT_EQ(CachingPane::frequencyTitle(defaults.integer(CachingPane::updateCachesEveryKey)), "Weekly");

    // "Disk Caching" on enables the default frequency; off gives it "fileContentCaching"'s value.
    defaults.set(CachingPane::diskCatalogCachingKey, true);
    CachingPane::diskCachingChanged(defaults);
    EXPECT_TRUE(defaults.boolValue(CachingPane::enableCachingOptionsKey));
    defaults.set(CachingPane::diskCatalogCachingKey, false);
    CachingPane::diskCachingChanged(defaults);
    EXPECT_FALSE(defaults.boolValue(CachingPane::enableCachingOptionsKey));

    // The first switch-on stores 03:00 of the day; a stored value of another type reads as 03:00 and stays.
    const auto now = std::chrono::system_clock::from_time_t(1'800'000'000);
    CachingPane::timeUpdatesChanged(defaults, true, now);
    const auto stored = CachingPane::updateTime(defaults, now);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(stored);
    // Checks the hour in local time, so the test holds in whatever time zone it runs.
    std::tm local{};
    localtime_r(&seconds, &local);
    EXPECT_EQ(local.tm_hour, 3);
    EXPECT_EQ(local.tm_min, 0);
    // Stores a time chosen by the user, then switches on again: the default may fill an empty
    // setting but must not replace this one.
    CachingPane::setUpdateTime(defaults, now);
    CachingPane::timeUpdatesChanged(defaults, true, now);
    EXPECT_EQ(CachingPane::updateTime(defaults, now), now); // an earlier choice stays
    // A string where a time belongs. Reading falls back to the default, and the last check shows
    // that reading does not write it back.
    defaults.set(CachingPane::updateTimeKey, "noon");
    EXPECT_EQ(CachingPane::updateTime(defaults, now), CachingPane::defaultUpdateTime(now));
    EXPECT_EQ(defaults.string(CachingPane::updateTimeKey), "noon");
}

} // namespace
} // namespace tarnivo

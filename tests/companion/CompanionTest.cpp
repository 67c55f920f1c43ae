/*
 * Tests the companion against fakes for the hot key, the status icon and the application, each
 * recording what it was asked to do. A test writes settings to the store, calls launch(), and
 * calls preferencesChanged() after later writes. The fakes keep the actions that the companion
 * gave them, so a test can run a press or a click itself. Removal of the application is noticed
 * through a watch on a real folder, with the latency on a manual clock. The main queue is bound to
 * the fixture's loop before the companion is made and unbound after it is gone.
 */
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "companion/Companion.h"
#include "core/Clock.h"
#include "core/RunLoop.h"
#include "platform/fsevents/FSEventsWatcher.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/TempFolder.h"

namespace tarnivo {
namespace {

// Bind replaces in the real binders; here a second bind without an unbind between counts as a
// leaked registration.
struct FakeHotKeys final : HotKeyBinder {
    // Adds to the count instead of setting it to one, so two binds in a row give 2. Binding never
    // fails here.
    bool bind(const HotKey& key, std::function<void()> action) override
    {
        registrations += 1;
        bound = key;
        pressed = std::move(action);
        return true;
    }
    // Drops the key and the action too, so `bound` is empty whenever nothing is registered.
    void unbind() override
    {
        registrations = 0;
        bound.reset();
        pressed = nullptr;
    }
    int registrations = 0;
    std::optional<HotKey> bound;
    std::function<void()> pressed;
};

struct FakeStatusItems final : StatusItemHost {
    struct Item final : StatusItem {
        // Counts itself in and out through a reference to the host's counter, so the host must
        // outlive its items. In the fixture the companion is reset in TearDown(), while
        // statusItems still exists.
        explicit Item(int& alive) : alive(alive) { ++alive; }
        ~Item() override { --alive; }
        int& alive;
    };
    std::unique_ptr<StatusItem> makeItem(std::function<void()> action) override
    {
        // `made` only grows, while `alive` falls when an item goes: together they tell a kept icon
        // from one that was made again.
        ++made;
        clicked = std::move(action);
        return std::make_unique<Item>(alive);
    }
    int made = 0;
    int alive = 0;
    std::function<void()> clicked;
};

struct FakeApplication final : ApplicationLink {
    bool isRunning() override { return running; }
    void postEnsureQueryWindowIsOpen() override { calls.push_back("post"); }
    void activate() override { calls.push_back("activate"); }
    // Starts nothing: it records the path and returns the error that the test has set, or nullopt
    // for success.
    std::optional<std::string> launch(const std::filesystem::path& program) override
    {
        calls.push_back("launch " + program.string());
        return launchError;
    }
    bool running = false;
    std::optional<std::string> launchError;
    std::vector<std::string> calls;
};

class CompanionTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MainQueue::bind(loop);
        std::filesystem::create_directory(folder.path / "bin");
        // Both programs lie side by side, as the companion takes the application's path from the
        // folder of its own program. They are plain text files, there to be found or removed.
        for (const char* program : {"tarnivo", "tarnivo-helper"})
            std::ofstream(folder.path / "bin" / program) << "program\n";
    }
    void TearDown() override
    {
        companion.reset();
        MainQueue::unbind();
    }

    void setting(const char* key, bool on) { store.set(key, on); }
    // Settings that should hold from the start must be in the store before this call.
    Companion& launch()
    {
        companion = std::make_unique<Companion>(Companion::Environment{
            .defaults = &store,
            .hotKeys = &hotKeys,
            .statusItems = &statusItems,
            .application = &application,
            .program = folder.path / "bin" / "tarnivo-helper",
            .quit = [this] { ++quits; },
            .log = [this](const std::string& text) { log.push_back(text); }});
        companion->launch();
        return *companion;
    }
    std::string app() const { return (folder.path / "bin" / "tarnivo").string(); }

    // The order matters: the loop is built from the clock, and the store from the folder. The
    // loop's time stands still until a test advances the clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>(clock);
    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    FakeHotKeys hotKeys;
    FakeStatusItems statusItems;
    FakeApplication application;
    std::vector<std::string> log;
    int quits = 0;
    std::unique_ptr<Companion> companion;
};

TEST_F(CompanionTest, WithBothSettingsOffItRunsWithoutHotKeyOrIcon)
{
    setting("showInMenuBar", false);
    setting("bringToFrontHotKey", false);
    launch().preferencesChanged();
    EXPECT_EQ(hotKeys.registrations, 0);
    EXPECT_EQ(statusItems.made, 0);
    // The whole log is compared, so an extra line would fail as well.
    EXPECT_EQ(log, (std::vector<std::string>{"TarnivoHelper started.", "Load prefs."}));
    EXPECT_EQ(companion->pathToParentApp(), folder.path / "bin" / "tarnivo");
}

TEST_F(CompanionTest, APressOrAClickAsksTheRunningApplicationOnceElseLaunchesIt)
{
    setting("showInMenuBar", true);
    setting("bringToFrontHotKey", true);
    launch();
    // Both actions were handed over during launch() itself, with no preferencesChanged() needed.
    ASSERT_TRUE(hotKeys.pressed && statusItems.clicked);
    struct Case {
        const char* what;
        bool running;
        std::optional<std::string> launchError;
        std::vector<std::string> calls;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases{
        {"running", true, std::nullopt, {"post", "activate"}, {}},
        {"not running", false, std::nullopt, {"launch " + app()}, {}},
        {"not launchable", false, "no such program", {"launch " + app()}, {"no such program"}},
    };
    // Three cases by two triggers give six rounds, in which the hot key and the icon must behave
    // alike.
    for (const Case& c : cases)
        for (const auto& [trigger, action] :
             {std::pair{"hot key", hotKeys.pressed}, std::pair{"icon", statusItems.clicked}}) {
            application.running = c.running;
            application.launchError = c.launchError;
            // Emptied in each round, so the results hold the calls of one press or click. The
            // first round also drops what launch() logged.
            application.calls.clear();
            log.clear();
            action();
            EXPECT_EQ(application.calls, c.calls) << c.what << ", " << trigger;
            EXPECT_EQ(log, c.logged) << c.what << ", " << trigger;
        }
}

TEST_F(CompanionTest, TheStoredHotKeyIsBoundElseTheDefaultAndNoKeyBindsNothing)
{
    struct Case {
        const char* what;
        std::optional<DefaultsValue> stored;
        std::optional<HotKey> bound;
    };
    // The cases share one companion and run in this order. "no key" follows a bound key, so an
    // empty `bound` there shows that the old key was unbound and not just left alone. The last two
    // hold a value that is no complete hot key: they bind nothing, and the default doesn't step in
    // as it does for "absent".
    const std::vector<Case> cases{
        {"absent", std::nullopt, CompanionSettings::defaultHotKey},
        {"Ctrl+Alt+Space", DefaultsValue{{"KeyCode", 0x20}, {"ModifierFlags", 0x0C000000}},
         HotKey{0x20, 0x0C000000}},
        {"no key", DefaultsValue{{"KeyCode", -1}, {"ModifierFlags", 0}}, std::nullopt},
        {"another form", DefaultsValue("F1"), std::nullopt},
        {"no flags", DefaultsValue{{"KeyCode", 0x20}}, std::nullopt},
    };
    setting("bringToFrontHotKey", true);
    launch();
    for (const Case& c : cases) {
        if (c.stored)
            store.set("hotKeyShortcut", *c.stored);
        else
            store.removeObject("hotKeyShortcut");
        companion->preferencesChanged();
        EXPECT_EQ(hotKeys.bound, c.bound) << c.what;
    }
}

TEST_F(CompanionTest, PreferenceChangesLeaveOneHotKeyAndTheIconFollowsItsSetting)
{
    setting("showInMenuBar", true);
    setting("bringToFrontHotKey", true);
    launch();
    companion->preferencesChanged();
    companion->preferencesChanged();
    // The launch and two changes could each bind: without an unbind between them the count would
    // be 3, and an icon made anew each time would give 3 as well.
    EXPECT_EQ(hotKeys.registrations, 1);
    EXPECT_EQ(statusItems.made, 1) << "an icon that stays on is kept";

    setting("bringToFrontHotKey", false);
    setting("showInMenuBar", false);
    companion->preferencesChanged();
    EXPECT_EQ(hotKeys.registrations, 0);
    EXPECT_EQ(statusItems.alive, 0);
    EXPECT_FALSE(companion->showsStatusItem());

    setting("showInMenuBar", true);
    companion->preferencesChanged();
    // Two in all, since the icon that was switched off is gone and a new one had to be made; only
    // that one is alive.
    EXPECT_EQ(statusItems.made, 2);
    EXPECT_EQ(statusItems.alive, 1);
}

TEST_F(CompanionTest, ItQuitsOnceTheApplicationIsRemovedButNotForANeighbour)
{
    launch();
    // A change made before the watch is in place could go unseen, so the test waits for it first.
    ASSERT_TRUE(loop->runUntil([&] { return companion->folderMonitor()->watchCount() == 1; }, test::safetyLimit));
    // Waits for the watcher's batch, then lets its latency pass.
    auto deliver = [&] {
        ASSERT_TRUE(loop->runUntil([&] { return loop->pendingCount() > 0; }, test::safetyLimit));
        // The file system reports in real time, but the latency runs on the manual clock and would
        // never pass without this step.
        clock->advance(2.0);
        loop->runUntilIdle();
    };
    // The new file is in the watched folder, so a batch does arrive, and the companion has to find
    // that its application is still there.
    std::ofstream(folder.path / "bin" / "neighbour") << "another program\n";
    // A failed ASSERT inside a lambda leaves only the lambda; this wrapper ends the test too.
    ASSERT_NO_FATAL_FAILURE(deliver());
    EXPECT_EQ(quits, 0);

    std::filesystem::remove(folder.path / "bin" / "tarnivo");
    ASSERT_NO_FATAL_FAILURE(deliver());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(log.back(), "App Moved. Will Quit.");
}

} // namespace
} // namespace tarnivo

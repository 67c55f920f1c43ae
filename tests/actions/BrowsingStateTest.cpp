/*
 * Checks what folder windows and the list of open windows keep between runs of the application.
 * Each run() builds a new BrowsingState over the same temporary caches folder and manual clock, so
 * what a later run reads back has come from disk, and time passes only where a test advances the
 * clock.
 */
#include "actions/BrowsingState.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/fs/FSUtilities.h"
#include "tests/core/TempFolder.h"

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

struct BrowsingStateFixture : ::testing::Test {
    test::TempFolder caches;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // One object is one run of the application.
    BrowsingState run() { return BrowsingState(caches.path, clock); }

    static BrowsingState::FolderState fullState()
    {
        BrowsingState::FolderState state;
        state.windowPosition = DBRect{10, 20, 800, 600};
        // A line break, a byte that is not valid UTF-8 and, further down, quotes inside a path all
        // have to survive being stored.
        state.firstVisibleRowName = "two\nlines";
        state.lastSelectedRowName = "bad\xff.txt";
        state.columnWidths = {{"name", 240.5}, {"size", 80}};
        state.expandedItems = {"/home/me/a", "/home/me/a/b \"quoted\""};
        return state;
    }
};

TEST_F(BrowsingStateFixture, AFolderComesBackAsItWasLeftAndAbsentFieldsKeepTheirValues)
{
    auto state = run();
    const std::string key = BrowsingState::folderStateKey("/home/me");
    state.saveFolderState(key, fullState());
    EXPECT_EQ(state.restoreFolderState(key, {"name", "size"}), fullState());

    // Closed again without a selection or a first row and with nothing expanded.
    BrowsingState::FolderState bare;
    // Only the position is set. Saving this leaves the older selection in place, while its empty
    // list of expanded items replaces the stored one.
    bare.windowPosition = DBRect{1, 2, 3, 4};
    state.saveFolderState(key, bare);
    auto restored = run().restoreFolderState(key, {"name", "kind"});
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->windowPosition, (DBRect{1, 2, 3, 4}));
    EXPECT_EQ(restored->lastSelectedRowName, fullState().lastSelectedRowName);
    EXPECT_TRUE(restored->expandedItems.empty());
    // The size width is stored but not asked for, and kind is asked for but was never stored, so
    // only name comes back.
    EXPECT_EQ(restored->columnWidths, (std::map<std::string, double>{{"name", 240.5}}));
    EXPECT_EQ(run().restoreFolderState("other key", {}), BrowsingState::FolderState{});
}

TEST_F(BrowsingStateFixture, FolderStateKeys)
{
    // A trailing slash does not become part of the key, except for the root, which is nothing but
    // a slash.
    EXPECT_EQ(BrowsingState::folderStateKey("/home/me/"), FSUtilities::keyForDisk("/home/me") + ":/home/me");
    EXPECT_EQ(BrowsingState::folderStateKey("/"), FSUtilities::keyForDisk("/") + ":/");
}

TEST_F(BrowsingStateFixture, OpenWindowsAreKeptFromQuitToLaunchAndNeverPurged)
{
    EXPECT_TRUE(run().openWindowPaths().empty());
    // Two windows on one folder are two entries, and their order is kept.
    run().saveOpenWindowPaths({"/", "/home/me", "/home/me"});
    clock->advance(400 * 86400.0);
    EXPECT_EQ(run().openWindowPaths(), (std::vector<std::string>{"/", "/home/me", "/home/me"}));
    run().saveOpenWindowPaths({});
    EXPECT_TRUE(run().openWindowPaths().empty());
}

TEST_F(BrowsingStateFixture, TheFirstOpeningOfARunPurgesFieldsNotWrittenFor90Days)
{
    const std::string key = BrowsingState::folderStateKey("/home/me");
    auto earlier = run();
    earlier.saveFolderState(key, fullState());
    clock->advance(91 * 86400.0);
    // The run that wrote it does not purge again.
    EXPECT_EQ(earlier.restoreFolderState(key, {"name", "size"}), fullState());
    // 91 days is past the 90, so the key now reads like one that was never saved.
    EXPECT_EQ(run().restoreFolderState(key, {"name", "size"}), BrowsingState::FolderState{});
}

TEST_F(BrowsingStateFixture, BadStoresAndFilesReadAsAbsent)
{
    std::ofstream(caches.path / BrowsingState::olderFileName) << "old layout";
    auto state = run();
    {
        auto db = state.metadata();
        ASSERT_TRUE(db);
        // Both values can be read but have the wrong kind: an object where a list belongs, and
        // text where a rectangle does.
        db->write(DBValue{DBValue::JSON{"{\"not\": \"a list\"}"}}, "expandedItems", "k", BrowsingState::folderFamily());
        db->write(DBValue{std::string("text")}, "windowPosition", "k", BrowsingState::folderFamily());
    }
    EXPECT_FALSE(fs::exists(caches.path / BrowsingState::olderFileName));
    auto restored = state.restoreFolderState("k", {});
    ASSERT_TRUE(restored);
    EXPECT_TRUE(restored->expandedItems.empty());
    EXPECT_FALSE(restored->windowPosition);

    // A caches folder that is a file: nothing opens, nothing is saved, nothing fails.
    std::ofstream(caches.path / "plain") << "x";
    BrowsingState broken(caches.path / "plain", clock);
    EXPECT_FALSE(broken.metadata());
    // Without a store there is no state at all, whereas an unknown key in a working store gives an
    // empty state.
    EXPECT_FALSE(broken.restoreFolderState("k", {}));
    broken.saveFolderState("k", fullState());
    broken.saveOpenWindowPaths({"/"});
    EXPECT_TRUE(broken.openWindowPaths().empty());
}

} // namespace
} // namespace tarnivo

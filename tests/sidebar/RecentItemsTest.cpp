/*
 * Checks the list of recently used items: what is accepted, how it is ordered, purged and stored,
 * and how it is passed on to the desktop's own recently-used list. Most tests build a short-lived
 * RecentItems on the fixture's store, change it and read the result through another one. The
 * desktop's list is written separately, so tests wait for RecentDocuments before they read it. The
 * last test feeds folders in through the shared FinderSelection, whose source and observer it
 * takes away again at the end.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "core/NotificationCenter.h"
#include "platform/filemanager/FinderSelection.h"
#include "platform/fs/URLValues.h"
#include "platform/recents/RecentDocuments.h"
#include "platform/recents/RecentlyUsedFiles.h"
#include "query/DateHelper.h"
#include "tests/core/SafetyLimit.h"
#include "sidebar/RecentItems.h"
#include "tests/sidebar/SidebarTestSupport.h"

namespace tarnivo {
namespace {

class RecentItemsTest : public ::testing::Test, public test::ListsFixture {
  protected:
    RecentItemsTest()
    {
        // The files really exist because a missing path isn't recorded, as the first test checks
        // with "missing".
        for (auto name : {"a", "b", ".hidden", "zeta", "Alpha"})
            std::ofstream(folder.path / name) << "x";
    }
    std::string file(const char* name) const { return (folder.path / name).string(); }
    std::vector<std::string> paths(const std::vector<RecentItem>& items)
    {
        std::vector<std::string> result;
        for (const auto& item : items)
            result.push_back(item.path);
        return result;
    }
};

TEST_F(RecentItemsTest, RecordsOnlyWhatCanBeShownAndMovesRepeats)
{
    int posted = 0;
    auto observer = NotificationCenter::defaultCenter().addObserver(RecentItems::DidChange,
                                                                    [&](const Notification&) { ++posted; });
    auto volumeRoot = volume(folder.path)->string();
    // Eight paths go in and two are kept: the root, the volumes folder, the volume's own root, the
    // hidden file and the missing one are refused, and "a" is given twice. The whole batch posts
    // one notification, not one for each path.
    RecentItems(*store).addPopularItem({"/", "/Volumes/", file(".hidden"), volumeRoot, file("missing"), file("a"),
                                        file("b"), file("a")},
                                       true);
    EXPECT_EQ(posted, 1);
    dates.clock->advance(30.0);
    // Seeing "b" again replaces its date and leaves it last, 30 seconds after "a".
    RecentItems(*store).addPopularItem({file("b")}, true);
    auto later = reopened();
    RecentItems stored(*later);
    ASSERT_EQ(paths(stored.items), (std::vector<std::string>{file("a"), file("b")}));
    EXPECT_EQ(stored.items[1].lastSeen, stored.items[0].lastSeen + 30);
    // The stored text counts seconds from 2001.
    auto coded = nlohmann::json::parse(*later->string("recentSmartItems"));
    // In memory lastSeen counts from 1970. The difference to the stored count is 978307200
    // seconds, the time from 1970 to 2001.
    EXPECT_DOUBLE_EQ(coded[0]["lastSeen"].get<double>(), stored.items[0].lastSeen - 978307200);

    RecentItems(*store).deleteURL(file("a"), true);
    EXPECT_EQ(paths(RecentItems(*store).items), (std::vector<std::string>{file("b")}));
    // The observer writes to a local counter and the notification center outlives the test, so a
    // later post would reach a variable that is gone.
    NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(RecentItemsTest, DisplayOrderIsByNameThenPath)
{
    RecentItems(*store).addPopularItem({file("Alpha")}, true);
    // Gives "zeta" the later date, so that the order by name and the order by newest differ.
    dates.clock->advance(10.0);
    RecentItems(*store).addPopularItem({file("zeta")}, true);
    EXPECT_EQ(paths(RecentItems(*store).itemsForDisplay()), (std::vector<std::string>{file("Alpha"), file("zeta")}));
    EXPECT_EQ(paths(RecentItems(*store).sortedByNewest()), (std::vector<std::string>{file("zeta"), file("Alpha")}));
}

TEST_F(RecentItemsTest, PurgesOncePerDayToTheTwentyNewest)
{
    std::vector<RecentItem> many;
    for (int i = 0; i < 25; ++i)
        many.push_back({"/p/" + std::to_string(i), 1000.0 + i});
    // The items carry dates from 1000 to 1024, so "/p/24" is the newest.
    RecentItems items(*store, many);

    // The first purge only notes the time.
    EXPECT_EQ(items.purge().items.size(), 25u);
    EXPECT_GT(store->doubleValue("recentSmartLastPurge"), 0);
    // The change of date decides, not the hours passed: at 23:50 nothing is cut, and twenty
    // minutes later, on the next day, the list is.
    dates.setNow("2026-03-10 23:50");
    EXPECT_EQ(items.purge().items.size(), 25u);
    dates.setNow("2026-03-11 00:10");
    auto purged = items.purge().items;
    ASSERT_EQ(purged.size(), 20u);
    // The result is sorted newest first: twenty items from "/p/24" down to "/p/5", with "/p/0" to
    // "/p/4" dropped.
    EXPECT_EQ(purged.front().path, "/p/24");
    EXPECT_EQ(purged.back().path, "/p/5");
    // purge() returns the shortened list and leaves its own object at 25 items. Today's purge is
    // already noted, so this second call returns all of them.
    EXPECT_EQ(items.purge().items.size(), 25u);
}

TEST_F(RecentItemsTest, DamagedTextKeepsEveryReadableItem)
{
    struct Case {
        const char* stored;
        std::vector<std::string> paths;
    };
    // Each array element stands alone: the one without a date, the one with a number as path and
    // the bare 7 are dropped, and "/a" and "/c" around them survive. An object in place of the
    // array gives nothing.
    for (const auto& [stored, expected] : std::vector<Case>{
             {"not json", {}},
             {R"({"path":"/a","lastSeen":1})", {}},
             {R"([{"path":"/a","lastSeen":1},{"path":"/b"},{"path":2,"lastSeen":1},7,{"path":"/c","lastSeen":2}])",
              {"/a", "/c"}},
         }) {
        store->set("recentSmartItems", stored);
        EXPECT_EQ(paths(RecentItems(*store).items), expected) << stored;
    }
    // The items are kept as JSON text; a real list under the same key is not read.
    store->set("recentSmartItems", DefaultsValue::array({"/a"}));
    EXPECT_TRUE(RecentItems(*store).items.empty());
}

TEST_F(RecentItemsTest, SavingHandsTheItemsToTheDesktopsRecentlyUsedList)
{
    // Moves the desktop's data folder to a test folder, so that the user's own list isn't touched.
    test::ScopedXdg xdg;
    for (auto folderName : {"Library", "Library/Containers/app", "Library/Preferences"})
        std::filesystem::create_directories(folder.path / folderName);
    RecentItems(*store).addPopularItem(
        {file("a"), file("Library"), file("Library/Containers/app"), file("Library/Preferences")}, true);
    // The list is written in the background, so reading it before this wait could find it missing
    // or incomplete.
    ASSERT_TRUE(RecentDocuments::waitUntilNoted(test::safetyLimit));
    const auto list = RecentDocuments::listFile();
    ASSERT_EQ(list, xdg.dir("data") / "recently-used.xbel");
    std::ifstream in(*list);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto listed = [&](const char* name) {
        // The closing quote is part of the search: without it "Library" would also be found inside
        // "Library/Preferences".
        return text.find("\"file://" + file(name) + "\"") != std::string::npos;
    };
    EXPECT_TRUE(listed("a"));
    EXPECT_TRUE(listed("Library"));
    EXPECT_TRUE(listed("Library/Preferences"));
    // The item is recorded like the others but held back from the desktop's list, as it lies in a
    // protected location. "Library" itself and "Library/Preferences" do not.
    EXPECT_FALSE(listed("Library/Containers/app"));
    // Recording again keeps one entry per item.
    RecentItems(*store).addPopularItem({file("a")}, true);
    ASSERT_TRUE(RecentDocuments::waitUntilNoted(test::safetyLimit));
    std::ifstream again(*list);
    const std::string later((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    const std::string uri = "\"file://" + file("a") + "\"";
    // The first and the last match are the same position, so the address occurs exactly once.
    EXPECT_EQ(later.find(uri), later.rfind(uri));
}

// Items used weeks ago must not look just used to the other programs that read the desktop's list.
TEST_F(RecentItemsTest, TheDesktopsListGetsEachItemsOwnDate)
{
    test::ScopedXdg xdg;
    // Converts seconds to the clock's own ticks, so that dates can be compared for equality.
    const auto date = [](double seconds) {
        return Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(std::chrono::duration<double>(seconds)));
    };
    const double weeksAgo = dateNow() - 21 * 86400.0;
    // Written by hand in the stored form, which counts from 2001. The item is three weeks old, 21
    // * 86400 = 1814400 seconds.
    store->set("recentSmartItems",
               nlohmann::json::array({{{"path", file("a")}, {"lastSeen", weeksAgo - 978307200}}}).dump());
    // Recording "b" hands over the whole list, "a" included, and "a" must keep its old date
    // instead of getting the time of this save.
    RecentItems(*store).addPopularItem({file("b")}, true);
    ASSERT_TRUE(RecentDocuments::waitUntilNoted(test::safetyLimit));
    RecentlyUsedFiles recent(*RecentDocuments::listFile());
    EXPECT_EQ(recent.lastUsedDate(file("a")), date(weeksAgo));
    EXPECT_EQ(recent.lastUsedDate(file("b")), date(dateNow()));
}

TEST_F(RecentItemsTest, ProtectedAppDataIsTheFolderAfterTheFirstLibrary)
{
    // What counts is the folder directly below Library: "Mail" there is protected, but not below
    // "Preferences", and "Containers" without a Library above it isn't either. A "." in between is
    // skipped.
    for (const auto& [path, isProtected] : std::vector<std::pair<std::string, bool>>{
             {"/home/u/Library/Mail/box", true},
             {"/home/u/Library/Containers/x", true},
             {"/home/u/Library/Group Containers/x", true},
             {"/home/u/Library/Mobile Documents", true},
             {"/home/u/Library/CloudStorage/x", true},
             {"/home/u/Library", false},
             {"/home/u/Library/Preferences/Mail", false},
             {"/home/u/Mail/Containers", false},
             {"/home/u/Library/./Mail", true},
         })
        EXPECT_EQ(RecentItems::isInProtectedAppDataLocation(path), isProtected) << path;
}

TEST_F(RecentItemsTest, RecordsTheFileManagersOpenFoldersWhenTheyChange)
{
    const auto observer = RecentItems::startup(*store);
    std::filesystem::create_directories(folder.path / "Window");
    const std::vector<std::string> open{file("Window"), file(".hidden")};
    // The source refers to the local list, so it has to be taken out of the shared object before
    // the test returns.
    FinderSelection::shared().setSource([&] { return std::optional(open); });
    FinderSelection::shared().applicationDidBecomeActive();
    // The refresh runs apart from this thread's loop: first wait for its result, then run the loop
    // so that the change is delivered and recorded.
    FinderSelection::shared().waitForRefresh();
    loop.loop->runUntilIdle();
    FinderSelection::shared().setSource({});
    NotificationCenter::defaultCenter().removeObserver(observer);
    // The hidden folder entry is refused here just as when it is added directly, which leaves only
    // "Window".
    EXPECT_EQ(paths(RecentItems(*reopened()).items), std::vector<std::string>{file("Window")});
}

} // namespace
} // namespace tarnivo

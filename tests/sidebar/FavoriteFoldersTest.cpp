/*
 * Checks the named folder favourites that FavoriteFolders keeps in the defaults store: how names
 * are made, which folders startup seeds, which favourite counts as Downloads, and how display
 * indexes map to entries. The tests change one object or the store itself, then build a fresh
 * FavoriteFolders on the same store to see what was really stored. Adding, changing and deleting
 * display items store at once, while edits to the map and deleteName() are followed by save().
 */
#include <gtest/gtest.h>

#include "query/FavoriteFolders.h"

#include "tests/sidebar/SidebarTestSupport.h"
#include <fstream>

namespace tarnivo {
namespace {

using Pairs = std::map<std::string, std::string>;

class FavoriteFoldersTest : public ::testing::Test, public test::ListsFixture {};

TEST_F(FavoriteFoldersTest, AddingMakesAUniqueNameFromTheLastComponent)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // A name is the last path component in lower case, cut at its first space, so "My Projects"
    // gives "my". The rows share one object and depend on their order: the first row takes
    // "desktop", hence "desktop-1" and then "desktop-2". On a clash the number replaces the text
    // after the hyphen, so the second "foo-bar" becomes "foo-1".
    FavoriteFolders favorites(*store);
    for (auto [path, name] :
         {Case{"/Users/me/Desktop/", "desktop"}, Case{"/Volumes/Work/My Projects", "my"},
          Case{"/other/Desktop", "desktop-1"}, Case{"/third/desktop/", "desktop-2"},
          Case{"/x/foo-bar", "foo-bar"}, Case{"/y/foo-bar", "foo-1"}, Case{"/z/ leading", ""},
          Case{"/Users/me/Downloads/", "downloads"}, Case{"/else/Downloads/", "downloads-1"}})
        EXPECT_EQ(favorites.add(path), name) << path;
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs.at("desktop-2"), "/third/desktop/");
}

TEST_F(FavoriteFoldersTest, FirstLaunchSeedsDesktopAndDownloadsSecondOnlyDownloads)
{
    FavoriteFolders::startup(*store, "/home/me/Desktop", "/home/me/Downloads");
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs,
              (Pairs{{"desktop", "/home/me/Desktop/"}, {"downloads", "/home/me/Downloads/"}}));
    EXPECT_TRUE(store->boolValue("firstRememberedItemsLoad"));

    // firstRememberedItemsLoad is true by now, so startup leaves Desktop out and a removed one
    // doesn't come back. Downloads is added again when no favourite serves as it.
    FavoriteFolders emptied(*store);
    emptied.keyFolderPairs.clear();
    emptied.save();
    FavoriteFolders::startup(*store, "/home/me/Desktop", "/home/me/Downloads");
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs, (Pairs{{"downloads", "/home/me/Downloads/"}}));
}

TEST_F(FavoriteFoldersTest, TheSeededFoldersAreTheDesktopsOwnUnderHome)
{
    test::ScopedXdg xdg;
    const auto home = xdg.dir("home");
    setenv("HOME", home.c_str(), 1);
    // The reader has to expand $HOME and undo the backslash: the file holds \$, which must come
    // out as a plain $ in both the path and the name made from it.
    std::ofstream(xdg.dir("config") / "user-dirs.dirs")
        << "# written by the "
           "desktop\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"/srv/in\\$coming\"\n";
    FavoriteFolders::startup(*store);
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs,
              (Pairs{{"schreibtisch", (home / "Schreibtisch/").string()}, {"in$coming", "/srv/in$coming/"}}));
    // The Downloads folder of another name is still the Downloads favourite at the next launch.
    EXPECT_EQ(FavoriteFolders(*store).downloadsName(), "in$coming");
    FavoriteFolders::startup(*store);
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs.size(), 2u);

    // Without the file, the folders of those names under the home.
    std::filesystem::remove(xdg.dir("config") / "user-dirs.dirs");
    // Blanks the list, the Downloads name and the flag, so that the next startup seeds as on a
    // first launch.
    store->set("RememberedFolders", DefaultsValue());
    store->set("RememberedFoldersDownloadsFolderName", DefaultsValue());
    store->set("firstRememberedItemsLoad", false);
    FavoriteFolders::startup(*store);
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs, (Pairs{{"desktop", (home / "Desktop/").string()},
                                                             {"downloads", (home / "Downloads/").string()}}));
}

TEST_F(FavoriteFoldersTest, TheDownloadsFavouriteIsTheNamedOneOrAPathWithDownloads)
{
    // The stored name wins over the paths: "inbox" is chosen though "/in/" doesn't mention
    // downloads. Once it is deleted the paths decide, and "/x/my downloads/" qualifies while
    // "/Downloads/" does not.
    store->set("RememberedFoldersDownloadsFolderName", "inbox");
    store->set("RememberedFolders",
               DefaultsValue{{"inbox", "/in/"}, {"dl", "/x/my downloads/"}, {"up", "/Downloads/"}});
    EXPECT_EQ(FavoriteFolders(*store).downloadsName(), "inbox");
    FavoriteFolders favorites(*store);
    favorites.deleteName("inbox");
    favorites.save();
    EXPECT_EQ(FavoriteFolders(*store).downloadsName(), "dl");
    // "dl" already serves as Downloads, so nothing is added and "dl" and "up" stay the only two.
    FavoriteFolders::ensureDownloadsExists(*store, "/home/me/Downloads");
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs.size(), 2u);

    store->set("RememberedFolders", DefaultsValue{{"up", "/Downloads/"}});
    EXPECT_FALSE(FavoriteFolders(*store).downloadsName());
    FavoriteFolders::ensureDownloadsExists(*store, "/home/me/Downloads");
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs.at("downloads"), "/home/me/Downloads/");
}

TEST_F(FavoriteFoldersTest, IndexesCountInPathOrder)
{
    store->set("RememberedFolders", DefaultsValue{{"a", "/b"}, {"b", "/a"}, {"c", "/Z"}});
    FavoriteFolders favorites(*store);
    auto items = favorites.displayItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].first, "c"); // "/Z" before "/a": code-point order
    EXPECT_EQ(items[1].first, "b");
    // Index 1 is "b" here. After the change the path order is "/Z", "/b", "/q", so deleting index
    // 0 removes "c", and index 9 is out of range and changes nothing.
    favorites.changeDisplayItem(1, "renamed", "/q", true);
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs, (Pairs{{"a", "/b"}, {"c", "/Z"}, {"renamed", "/q"}}));
    favorites.deleteDisplayItem(0);
    favorites.deleteDisplayItem(9);
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs, (Pairs{{"a", "/b"}, {"renamed", "/q"}}));
    // Renaming onto a taken name replaces that favourite.
    favorites.changeDisplayItem(0, "renamed", "/b", true);
    EXPECT_EQ(FavoriteFolders(*store).keyFolderPairs, (Pairs{{"renamed", "/b"}}));
}

} // namespace
} // namespace tarnivo

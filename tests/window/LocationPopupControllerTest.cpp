#include "window/LocationPopupController.h"

#include "core/Preferences.h"
#include "platform/bookmarks/Security.h"
#include "platform/filemanager/FinderSelection.h"
#include "platform/volumes/DiskInfoManager.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/query/FakeCache.h"
#include "window/RecentLocations.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;
using Kind = LocationMenuItem::Kind;

struct FakeWindow final : LocationPopupDelegate {
    int searches = 0;
    int placeChanges = 0;
    void doSearch() override { ++searches; }
    void locationChangedWithoutSearch() override { ++placeChanges; }
};

struct FakeChooser final : FolderChooserPanel {
    std::optional<std::vector<std::string>> answer;
    std::vector<Request> requests;
    int alerts = 0;
    std::optional<std::vector<std::string>> chooseFolders(const Request& request) override
    {
        requests.push_back(request);
        return answer;
    }
    void showWholeVolumeAlert() override { ++alerts; }
};


std::shared_ptr<VolumeModel> volumesWith(const std::string& home, bool withBackup)
{
    std::vector<DiskInfo> disks{{.url = "/", .isInternal = true}};
    std::map<std::string, std::string> names{{"/", "System"}, {"/mnt/net", "Net"}};
    if (withBackup) {
        disks.push_back({.url = "/media/u/Backup"});
        names["/media/u/Backup"] = "Backup";
    }
    disks.push_back({.url = "/mnt/net", .isLocal = false});
    return std::make_shared<VolumeModel>(disks, home, names);
}

struct Fixture {
    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    DefaultsStore store{xdg.dir("config") / "defaults.json"};
    Security security{store};
    GroupStore groups{store};
    fs::path home = xdg.root.path / "home";
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
    std::vector<std::shared_ptr<const CacheVC_IndexInterface>> caches;
    std::shared_ptr<LocationPopupController> popup;
    int changes = 0;

    Fixture()
    {
        Preferences::startup(std::nullopt, store);
        fs::create_directories(home);
        VolumeModel::setShared(volumesWith(home, true));
    }
    ~Fixture()
    {
        if (popup)
            popup->dispose();
        main.loop->runUntilIdle();
        VolumeModel::setShared(nullptr);
    }
    std::shared_ptr<LocationPopupController> make()
    {
        auto p = LocationPopupController::create({.defaults = &store,
                                                  .security = &security,
                                                  .chooser = chooser,
                                                  .caches = [this] { return caches; },
                                                  .groups = &groups});
        p->delegate = window;
        p->menuObservers.add([this] { ++changes; });
        return p;
    }
    void open()
    {
        popup = make();
        popup->setup();
        awaitRebuild();
    }
    // A rebuild reads the volumes off the main thread, then builds on the main queue.
    void awaitRebuild()
    {
        const int before = changes;
        ASSERT_TRUE(main.loop->runUntil([&] { return changes > before; }));
    }
    void wait(double seconds)
    {
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
    }
    std::vector<std::string> titles() const { return popup->menu().titles(); }
    std::string selectedTitle() const
    {
        auto* item = popup->menu().selectedItem();
        return item ? item->title : "<none>";
    }
    std::size_t indexOf(const std::string& title) const
    {
        auto t = titles();
        return std::size_t(std::find(t.begin(), t.end(), title) - t.begin());
    }
    void pick(const std::string& title) { popup->pick(indexOf(title)); }
    std::string stored(const char* key) const { return store.string(key).value_or("<absent>"); }
    std::string folder(const std::string& name)
    {
        fs::create_directories(xdg.root.path / name);
        return (xdg.root.path / name).string();
    }
};

const std::vector<std::string> presetTitles{"in home",          "on Linux disks",     "on local disks",
                                            "on external disks", "on network disks", "on backup disks"};

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(LocationPopupController, SectionsComeInTheirOrder)
{
    Fixture f;
    f.open();
    EXPECT_EQ(f.titles(), concat({presetTitles, {"", "System", "Backup", "Net", "", "Edit Groups...", "", "", "Choose..."}}));
    EXPECT_EQ(f.popup->menu()[7].keyEquivalent, "0");
    EXPECT_EQ(f.popup->menu().items().back().keyEquivalent, "l");
    EXPECT_FALSE(f.popup->menu()[f.indexOf("Edit Groups...")].enabled); // no groups window yet

    // A cache, folders handed over together and a recent folder each take their place.
    f.caches.push_back(std::make_shared<test::FakeCache>("Photos cache", "/media/u/Backup/Photos",
                                                        CacheVC_IndexInterface::BuildState::building));
    f.popup->setCustomAddedLocations({f.folder("Alpha"), f.folder("Beta")});
    RecentLocations(f.store).add(f.folder("Recent"), true);
    f.popup->rebuildSearchLocationPopup();
    f.awaitRebuild();
    EXPECT_EQ(f.titles(), concat({presetTitles,
                                  {"", "System", "Backup", "Net", "", "Photos cache", "", "Edit Groups...", "",
                                   "Beta, etc. (2 places)", "Beta", "Recent", "", "Choose..."}}));
    EXPECT_EQ(f.popup->menu()[f.indexOf("Photos cache")].suffix, " (Updating)");
    // Stored without the presets, the last separator and "Choose...".
    EXPECT_EQ(f.store.array("contentsOfSearchLocationPopup")->size(), f.titles().size() - 8);
}

// The providers' folders in the home folder and the desktop's online-accounts drives follow the volumes,
// sorted by name; other folders, files and hidden entries there are not offered.
TEST(LocationPopupController, StorageProvidersFoldersFollowTheVolumes)
{
    Fixture f;
    const fs::path drives = f.xdg.dir("run") / "gvfs";
    for (const fs::path& folder :
         {f.home / "Dropbox", f.home / "Nextcloud", f.home / "Music", f.home / "elsewhere",
          drives / "google-drive:host=example.com,user=ann", drives / "sftp:host=example.com"})
        fs::create_directories(folder);
    fs::create_directory_symlink(f.home / "elsewhere", f.home / "OneDrive");
    std::ofstream(f.home / "ownCloud") << "a file";
    f.open();
    const std::vector<std::pair<std::string, fs::path>> cloud{
        {"Dropbox", f.home / "Dropbox"},
        {"Nextcloud", f.home / "Nextcloud"},
        {"OneDrive", f.home / "OneDrive"},
        {"Google Drive", drives / "google-drive:host=example.com,user=ann"},
    };
    std::vector<std::string> expected = concat({presetTitles, {"", "System", "Backup", "Net"}});
    for (const auto& [title, folder] : cloud)
        expected.push_back(title);
    expected.insert(expected.end(), {"", "Edit Groups...", "", "", "Choose..."});
    ASSERT_EQ(f.titles(), expected);
    for (const auto& [title, folder] : cloud)
        EXPECT_EQ(f.popup->menu()[f.indexOf(title)].location->locationURLs(),
                  std::vector<std::string>{folder.string()})
            << title;
    EXPECT_EQ(f.popup->menu()[f.indexOf("Dropbox")].location->locationName(), "dropbox");
}

TEST(LocationPopupController, EachGroupIsAPlaceBeforeEditGroupsAndTheMenuFollowsTheStore)
{
    Fixture f;
    f.open();
    auto trip = f.groups.newGroup();
    trip->name = "Trip";
    trip->add({f.folder("Trip"), f.folder("Photos")});
    const int before = f.changes;
    f.groups.save();
    ASSERT_TRUE(
        f.main.loop->runUntil([&] { return f.changes > before && f.indexOf("Trip") < f.titles().size(); }));
    const auto edit = f.indexOf("Edit Groups...");
    EXPECT_EQ(f.indexOf("Trip"), edit - 1);
    EXPECT_EQ(f.popup->menu()[edit - 1].iconSymbol, "rectangle.3.group");
    EXPECT_EQ(f.popup->menu()[edit - 1].location->locationURLs(),
              (std::vector<std::string>{f.folder("Trip"), f.folder("Photos")}));
}

TEST(LocationPopupController, APickSearchesATenthOfASecondLaterAndOnlyWhenTheItemChanged)
{
    Fixture f;
    f.open();
    f.pick("Backup");
    f.wait(0.09);
    EXPECT_EQ(f.window->searches, 0);
    f.wait(0.02);
    EXPECT_EQ(f.window->searches, 1);
    EXPECT_EQ(f.popup->locationFromPopupIndex()->locationURLs(), std::vector<std::string>{"/media/u/Backup"});
    EXPECT_EQ(f.stored("lastSearchlocationPopupSelectedItemName"), "Backup");
    EXPECT_EQ(f.stored("previousSearchlocationPopupSelectedItemName"), "in home");
    EXPECT_EQ(f.stored("lastBuiltInSearchlocationPopupSelectedItemName"), "Backup");
    EXPECT_EQ(f.stored("lastSearchlocationPath"), "/media/u/Backup");
    EXPECT_EQ(RecentLocations(f.store).contents, std::vector<std::string>{"/media/u/Backup"});

    // The same item again: titles rewritten, its folder handed to the recent ones again, no search.
    f.pick("in home");
    f.pick("in home");
    f.wait(0.5);
    EXPECT_EQ(f.window->searches, 2);
    EXPECT_EQ(f.stored("previousSearchlocationPopupSelectedItemName"), "in home");
    EXPECT_EQ(RecentLocations(f.store).contents, (std::vector<std::string>{f.home.string(), "/media/u/Backup"}));

    // A window gone by then searches nothing.
    f.pick("Net");
    f.window.reset();
    f.wait(0.2);
}

TEST(LocationPopupController, SetLocationGoesByNameIgnoringCaseAndSavesEitherWay)
{
    Fixture f;
    f.open();
    f.popup->setLocation("MACDISKS");
    EXPECT_EQ(f.selectedTitle(), "on Linux disks");
    f.popup->setLocation("no such place");
    EXPECT_EQ(f.selectedTitle(), "on Linux disks");
    EXPECT_EQ(f.stored("previousSearchlocationPopupSelectedItemName"), "on Linux disks");
    EXPECT_EQ(f.popup->lastSearchlocationPopupSelectedItemName(), "on Linux disks");
    EXPECT_EQ(f.window->searches, 0);

    // Empty stored titles name no item: a separator is never selected.
    for (const char* key : {"lastSearchlocationPopupSelectedItemName", "previousSearchlocationPopupSelectedItemName",
                            "lastBuiltInSearchlocationPopupSelectedItemName"})
        f.store.set(key, "");
    f.popup->dispose();
    f.popup = f.make();
    f.popup->setup();
    f.awaitRebuild();
    EXPECT_EQ(f.selectedTitle(), "in home");
}

TEST(LocationPopupController, TheChosenPlaceSurvivesRebuildsAndLaunches)
{
    Fixture f;
    f.open();
    f.pick("Backup");
    f.popup->dispose();

    // The next launch shows the stored title at once, then the real item after the first rebuild.
    f.popup = f.make();
    f.popup->setup();
    EXPECT_EQ(f.selectedTitle(), "Backup");
    EXPECT_EQ(f.popup->menu().selectedItem()->kind, Kind::plain);
    f.awaitRebuild();
    EXPECT_EQ(f.selectedTitle(), "Backup");
    EXPECT_EQ(f.popup->menu().selectedItem()->kind, Kind::location);

    // Unmounted: the previous title's item; the stored titles stay.
    VolumeModel::setShared(volumesWith(f.home, false));
    DiskInfoManager::postRebuildLocationPopupNotification();
    f.awaitRebuild();
    EXPECT_EQ(f.selectedTitle(), "in home");
    EXPECT_EQ(f.stored("lastSearchlocationPopupSelectedItemName"), "Backup");

    // Mounted again: the place in use now (home) stays, though the item moved.
    VolumeModel::setShared(volumesWith(f.home, true));
    DiskInfoManager::postRebuildLocationPopupNotification();
    f.awaitRebuild();
    EXPECT_EQ(f.selectedTitle(), "in home");
    EXPECT_EQ(f.window->searches, 0); // the first window closed before its search was due
}

TEST(LocationPopupController, ADisposedPopUpNeitherRebuildsNorSearches)
{
    Fixture f;
    f.open();
    auto other = f.make();
    // Each pop-up's changes are counted apart: the other's set-up may still be rebuilding when the
    // disposed one is judged, later on a busy machine.
    int otherChanges = 0;
    other->menuObservers.add([&] { ++otherChanges; });
    other->setup();
    ASSERT_TRUE(f.main.loop->runUntil([&] { return otherChanges > 0; }));

    f.pick("Net");
    f.popup->dispose();
    const auto before = f.titles();
    const int disposedChanges = f.changes - otherChanges;
    const int otherBefore = otherChanges;
    DiskInfoManager::postRebuildLocationPopupNotification();
    ASSERT_TRUE(f.main.loop->runUntil([&] { return otherChanges > otherBefore; })); // the other window's
    f.wait(0.2);
    EXPECT_EQ(f.window->searches, 0);
    EXPECT_EQ(f.changes - otherChanges, disposedChanges);
    EXPECT_EQ(f.titles(), before);
    other->dispose();
}

TEST(LocationPopupController, FolderItemsTitlesAndWhatIsOffered)
{
    Fixture f;
    const std::string forty(40, 'x');
    for (const std::string& name : {std::string("my.project.files"), forty, std::string("iCloud Stuff"),
                                    std::string("GoogleDrive-me"), std::string("  spaced. "), std::string("apple")})
        RecentLocations(f.store).add(f.folder(name), true);
    RecentLocations(f.store).add(f.folder("Gone"), true);
    fs::remove(f.xdg.root.path / "Gone");
    RecentLocations(f.store).add(f.home.string(), true);  // the home preset searches it first
    RecentLocations(f.store).add("/", true);             // so does the root volume's item
    f.open();

    struct Case {
        std::string folder, title, locationName, symbol;
    };
    const std::vector<Case> cases{
        {"  spaced. ", "spaced", "  spaced. ", ""},
        {"GoogleDrive-me", "Google Drive", "googledrive", ""},
        {"apple", "apple", "apple", ""},
        {"iCloud Stuff", "iCloud Drive", "iclouddrive", "cloud"},
        {"my.project.files", "my project files", "my.project.files", ""},
        {forty, std::string(32, 'x') + "\u2026", forty, ""},
    };
    // Sorted by name, capitals first; the gone folder, home and "/" are not offered.
    std::vector<std::string> expected = presetTitles;
    for (const char* t : {"", "System", "Backup", "Net", "", "Edit Groups...", ""})
        expected.push_back(t);
    for (const Case& c : cases)
        expected.push_back(c.title);
    expected.insert(expected.end(), {"", "Choose..."});
    ASSERT_EQ(f.titles(), expected);
    for (const Case& c : cases) {
        const LocationMenuItem& item = f.popup->menu()[f.indexOf(c.title)];
        EXPECT_EQ(item.location->locationName(), c.locationName) << c.title;
        EXPECT_EQ(item.iconSymbol, c.symbol) << c.title;
        EXPECT_EQ(item.location->locationURLs(), std::vector<std::string>{f.folder(c.folder)});
    }
    EXPECT_EQ(RecentLocations(f.store).contents.size(), 9u); // the gone folder stays stored
}

TEST(LocationPopupController, SeveralFoldersAreNamedAfterTheGreatestName)
{
    EXPECT_EQ(LocationPopupController::displayNameForURLS({"/a/Alpha", "/b/Zeta", "/c/Beta"}), "Zeta, etc. (3 places)");
    EXPECT_EQ(LocationPopupController::displayNameForURLS({}), "0 places");
    EXPECT_EQ(LocationPopupController::folderTitle(" \u00e9t\u00e9.x\n"), "\u00e9t\u00e9 x");
}

TEST(LocationPopupController, ChoosingFolders)
{
    Fixture f;
    f.open();
    const std::string alpha = f.folder("Alpha"), beta = f.folder("Beta");

    // Cancelled, or a whole volume: false, nothing stored, the remembered item selected again.
    for (const std::optional<std::vector<std::string>>& answer :
         {std::optional<std::vector<std::string>>(), std::optional(std::vector<std::string>{"/"}),
          std::optional(std::vector<std::string>{alpha, "/media/u/Backup/"})}) {
        f.chooser->answer = answer;
        f.popup->pick(f.titles().size() - 1);
        EXPECT_EQ(f.selectedTitle(), "Choose...");
        f.awaitRebuild();
        EXPECT_EQ(f.selectedTitle(), "in home");
    }
    EXPECT_EQ(f.chooser->alerts, 2);
    EXPECT_TRUE(RecentLocations(f.store).contents.empty());
    EXPECT_TRUE(f.security.bookmarkedLocations().empty());
    EXPECT_FALSE(f.chooser->requests.front().searchAllFileTypesCheck);

    // Two folders: one item for both, selected; the first is not offered again below, the second is.
    f.chooser->answer = std::vector<std::string>{alpha, beta};
    EXPECT_TRUE(f.popup->chooseLocation(false, false));
    f.awaitRebuild();
    EXPECT_EQ(f.selectedTitle(), "Beta, etc. (2 places)");
    EXPECT_EQ(f.popup->locationFromPopupIndex()->locationURLs(), (std::vector<std::string>{alpha, beta}));
    EXPECT_EQ(f.indexOf("Alpha"), f.titles().size());
    EXPECT_LT(f.indexOf("Beta"), f.titles().size());
    EXPECT_EQ(RecentLocations(f.store).contents, (std::vector<std::string>{beta, alpha}));
    EXPECT_EQ(f.security.bookmarkedLocations(), (std::vector<std::string>{alpha, beta}));
    EXPECT_EQ(f.window->searches, 0);
    // The window hears of the new place, which it does not search, once; cancelling told it nothing.
    EXPECT_EQ(f.window->placeChanges, 1);

    // One folder, hidden: recent, selected, searches hidden places from now on; the pair stays.
    const std::string hidden = f.folder(".config/Hidden");
    f.chooser->answer = std::vector<std::string>{hidden + "/"};
    EXPECT_TRUE(f.popup->chooseLocation(false, true));
    f.awaitRebuild();
    EXPECT_EQ(f.selectedTitle(), "Hidden");
    EXPECT_EQ(f.window->placeChanges, 2);
    EXPECT_LT(f.indexOf("Beta, etc. (2 places)"), f.titles().size());
    EXPECT_TRUE(f.store.boolValue("searchInsideSystemAndApps"));
    EXPECT_EQ(RecentLocations(f.store).contents.front(), hidden);

    // The checkbox shows the stored flag and stores what the user sets.
    const auto& request = f.chooser->requests.back();
    EXPECT_TRUE(request.searchAllFileTypesCheck);
    EXPECT_FALSE(request.searchAllFileTypesOn);
    request.searchAllFileTypesChanged(true);
    EXPECT_TRUE(f.store.boolValue("SearchAllFileTypes"));
}

TEST(LocationPopupController, TheFileManagersOpenFoldersJoinTheRecentOnesWhenTheyChange)
{
    Fixture f;
    RecentLocations(f.store).add(f.folder("Recent"), true);
    f.open();
    const std::vector<std::string> open{f.folder("Window"), f.folder("Recent"), (f.xdg.root.path / "Gone").string()};
    FinderSelection::shared().setSource([&] { return std::optional(open); });
    FinderSelection::shared().applicationDidBecomeActive();
    FinderSelection::shared().waitForRefresh();
    // The watch's notice rebuilds the menu: each existing folder once, by name.
    f.awaitRebuild();
    FinderSelection::shared().setSource({});
    const auto titles = f.titles();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Recent"), 1);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Gone"), 0);
    EXPECT_EQ(f.indexOf("Window"), f.indexOf("Recent") + 1);
}

} // namespace
} // namespace tarnivo

#include "core/Preferences.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/NotificationCenter.h"
#include "core/PreferenceValue.h"
#include "tests/core/DefaultsTestSupport.h"

namespace tarnivo {

using test::defaultsFile;
using test::fileJSON;

class PreferencesTest : public ::testing::Test {
  protected:
    test::TempFolder folder;
    DefaultsStore store{defaultsFile(folder)};
};

TEST_F(PreferencesTest, FirstLaunchStoresOnlyTheCompanionKeys)
{
    Preferences::startup(std::nullopt, store);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(fileJSON(defaultsFile(folder)),
              (nlohmann::json{{"showInMenuBar", true}, {"bringToFrontHotKey", false}}));

    // Registered values read their defaults without being stored.
    EXPECT_TRUE(store.boolValue("dateModifiedIsVisible"));
    EXPECT_FALSE(store.boolValue("hasLaunchedBefore"));
    EXPECT_EQ(store.string("lastSearchlocationPopupSelectedItemName"), "in home");
    EXPECT_EQ(store.integer("updateCachesEvery"), 500);
    EXPECT_TRUE(store.object("iconSizeSlider")->is_number_float());
    EXPECT_DOUBLE_EQ(store.doubleValue("iconSizeSlider"), 290.0);
    EXPECT_EQ(Preferences::integer(Preferences::Keys::historyMaxCount, store), 20);
    EXPECT_TRUE(Preferences::boolValue(Preferences::Keys::nettworkDiskCachingOnly, store));
    EXPECT_TRUE(Preferences::boolValue(Preferences::Keys::sidebarShouldShowDownloads, store));
    EXPECT_FALSE(store.storedObject("sidebarShouldShowDownloads"));

    // Another process reading the file sees the two keys, and nothing registered.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DefaultsStore companion(defaultsFile(folder));
        bool ok = companion.boolValue("showInMenuBar") && companion.object("bringToFrontHotKey") &&
                  !companion.boolValue("bringToFrontHotKey") && !companion.object("dateModifiedIsVisible");
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PreferencesTest, FirstLaunchOfABuildAddsOnlyTheNewBuildKeys)
{
    Preferences::startup("1299", store);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(fileJSON(defaultsFile(folder)), (nlohmann::json{{"showInMenuBar", true},
                                                              {"bringToFrontHotKey", false},
                                                              {"lastVersion", 1299},
                                                              {"isNewVersion", true}}));
}

TEST_F(PreferencesTest, CompanionKeysAreTheUsersOnceStored)
{
    store.set("showInMenuBar", false);
    store.set("bringToFrontHotKey", "odd but present");
    Preferences::startup(std::nullopt, store);
    EXPECT_FALSE(store.boolValue("showInMenuBar"));
    EXPECT_EQ(store.string("bringToFrontHotKey"), "odd but present");
}

TEST_F(PreferencesTest, NewBuildDetection)
{
    struct Launch {
        const char* build;
        bool isNewVersion;
        std::int64_t lastVersion;
    };
    const Launch launches[] = {
        {"1299", true, 1299}, {"1300", true, 1300}, {"1300", false, 1300}, {"1250", false, 1300}};
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.build);
        Preferences::startup(launch.build, store);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(Preferences::boolValue(Preferences::Keys::isNewVersion, store), launch.isNewVersion);
        EXPECT_EQ(Preferences::integer(Preferences::Keys::lastVersion, store), launch.lastVersion);
        auto stored = fileJSON(defaultsFile(folder));
        EXPECT_EQ(stored["isNewVersion"], launch.isNewVersion);
        EXPECT_EQ(stored["lastVersion"], launch.lastVersion);
    }
}

TEST_F(PreferencesTest, BuildNumbersThatAreNotIntegersChangeNothing)
{
    Preferences::startup("1300", store);
    for (std::optional<std::string> build :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("1400a"),
          std::optional<std::string>("1.4"), std::optional<std::string>("+"),
          std::optional<std::string>(" 1400"), std::optional<std::string>("99999999999999999999")}) {
        SCOPED_TRACE(build.value_or("(none)"));
        Preferences::startup(build, store);
        EXPECT_TRUE(store.boolValue("isNewVersion"));
        EXPECT_EQ(store.integer("lastVersion"), 1300);
    }
    Preferences::startup("+1400", store); // a sign is allowed
    EXPECT_EQ(store.integer("lastVersion"), 1400);
    Preferences::startup("-5", store);
    EXPECT_FALSE(store.boolValue("isNewVersion"));
}

TEST_F(PreferencesTest, ResultsViewStyleOutOfRangeReadsAsAutomatic)
{
    using Style = Preferences::ResultsViewStyle;
    Preferences::startup(std::nullopt, store);
    EXPECT_EQ(Preferences::resultsViewStyle(store), Style::automatically); // registered default
    const std::pair<int, Style> cases[] = {{0, Style::icons},
                                           {1, Style::list},
                                           {2, Style::automatically},
                                           {7, Style::automatically},
                                           {-1, Style::automatically}};
    for (auto [stored, expected] : cases) {
        store.set("resultsViewStyle", stored);
        EXPECT_EQ(Preferences::resultsViewStyle(store), expected) << stored;
    }
}

TEST_F(PreferencesTest, CachingUpdatesTagsFromRawValues)
{
    using Tag = Preferences::CachingUpdatesTag;
    const std::tuple<std::int64_t, std::optional<Tag>, std::optional<double>> cases[] = {
        {0, Tag::defaultTiming, std::nullopt},
        {100, Tag::appRestart, std::nullopt},
        {200, Tag::day, 86400},
        {300, Tag::twoDays, 172800},
        {400, Tag::threeDays, 259200},
        {500, Tag::week, 604800},
        {600, Tag::fortnight, 1209600},
        {700, Tag::month, 2678400},
        {800, Tag::never, std::nullopt},
        {250, std::nullopt, std::nullopt},
        {-100, std::nullopt, std::nullopt},
        {900, std::nullopt, std::nullopt},
    };
    for (auto [raw, tag, seconds] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(Preferences::cachingUpdatesTag(raw), tag);
        if (tag) {
            EXPECT_EQ(Preferences::seconds(*tag), seconds);
        }
    }
}

TEST_F(PreferencesTest, ExpandedSidebarSectionsReadTheDefaultsEachTime)
{
    EXPECT_TRUE(PreferenceValue::SidebarExpandedSections(store).empty());
    store.set("sidebarExpandedSections", {{"Favorites", true}, {"History", false}});
    EXPECT_EQ(PreferenceValue::SidebarExpandedSections(store),
              (std::map<std::string, bool>{{"Favorites", true}, {"History", false}}));
    store.set("sidebarExpandedSections", {{"Favorites", true}, {"History", 1}});
    EXPECT_TRUE(PreferenceValue::SidebarExpandedSections(store).empty());
    store.set("sidebarExpandedSections", DefaultsValue::array({true}));
    EXPECT_TRUE(PreferenceValue::SidebarExpandedSections(store).empty());
}

TEST_F(PreferencesTest, DidChangeNotificationReachesHandlersBeforePostReturns)
{
    auto calls = std::make_shared<int>(0); // the observation is never removed: it must not dangle
    Preferences::PreferencesDidChangeNotification([calls] { ++*calls; });
    Preferences::PostDidChangeNotification();
    EXPECT_EQ(*calls, 1);
    NotificationCenter::defaultCenter().post("somethingElse");
    EXPECT_EQ(*calls, 1);
}

TEST_F(PreferencesTest, AKeptSettingFollowsWritesAndReloadsOfItsStore)
{
    const Preferences::CachedBool kept(Preferences::Keys::useFinderKindField);
    const auto key = Preferences::keyText(Preferences::Keys::useFinderKindField);
    DefaultsStore elsewhere(defaultsFile(folder)); // another process's view of the same file
    EXPECT_FALSE(kept.value(store));

    store.set(key, true);
    EXPECT_TRUE(kept.value(store));
    ASSERT_TRUE(store.flush());
    const std::uint64_t settled = store.changeCount();
    EXPECT_TRUE(kept.value(store));
    EXPECT_EQ(store.changeCount(), settled); // a kept value reads nothing

    elsewhere.set(key, false);
    ASSERT_TRUE(elsewhere.flush());
    store.boolValue("anything"); // a read finds the file changed
    EXPECT_GT(store.changeCount(), settled);
    EXPECT_FALSE(kept.value(store));

    store.registerDefaults({{"other", 1}});
    EXPECT_GT(store.changeCount(), settled + 1);
    DefaultsStore inMemory("");
    EXPECT_FALSE(kept.value(inMemory));
    inMemory.set(key, true);
    EXPECT_TRUE(kept.value(inMemory));
}

} // namespace tarnivo

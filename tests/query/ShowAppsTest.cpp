#include "core/DefaultsStore.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/FavoriteFolders.h"
#include "query/ShowAppsCommand.h"
#include "query/SearchQuery.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_fs/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnivo {
namespace {

// A source over applications of the test's own: entry files in a temporary folder, listed by a lister
// that counts its calls.
class ShowApps : public ::testing::Test {
  protected:
    DesktopApplication app(const std::string& file, const std::string& name, bool shown, bool game = false)
    {
        return {.id = file, .path = tree.file("apps/" + file), .name = name,
                .categories = game ? std::vector<std::string>{"Game"} : std::vector<std::string>{},
                .shouldShow = shown};
    }
    void SetUp() override
    {
        installed = {app("org.example.Editor.desktop", "Text Editor", true),
                     app("chess.desktop", "Chess", true, true),
                     app("helper.desktop", "Helper", false),
                     app("gone.desktop", "Gone", true)};
        std::filesystem::remove(installed.back().path); // its file went away: no result
        source = std::make_shared<ShowAppsCommandDataSource>([this](const std::function<bool()>& stop) {
            ++listings;
            return stop && stop() ? std::vector<DesktopApplication>{} : installed;
        });
        source->waitUntilPreloaded();
    }
    // The file names the source hands over for the query over the folder, sorted.
    std::vector<std::string> names(const std::string& text, std::optional<SearchLocation> location)
    {
        const SearchQuery query(text, std::move(location));
        CollectingSearchDataSourceDelegate handler(false, [] { return false; });
        source->search(query, handler);
        std::vector<std::string> found;
        for (const auto& result : handler.results()) {
            EXPECT_EQ(result.searchResultSuppliedBy, SearchResultSupplier::showAppsCmd);
            EXPECT_FALSE(result.ignoreSearchLocation);
            found.push_back(result.path.substr(result.path.rfind('/') + 1));
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    SearchLocation home() const { return SearchLocation::fromURLs({tree.path("")}, "home"); }

    // Settings of its own: other test programs of the run write the run's settings file meanwhile.
    test::ScopedXdg xdg;
    testing::TempTree tree;
    std::vector<DesktopApplication> installed;
    std::shared_ptr<ShowAppsCommandDataSource> source;
    int listings = 0;
};

TEST_F(ShowApps, CommandsAndTheirSearches)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(listings, 1); // the preload
    // Without the command: the preloaded applications shown in menus, for the manager to filter.
    EXPECT_EQ(names("notes", home()), (V{"chess.desktop", "org.example.Editor.desktop"}));
    EXPECT_EQ(names(": show apps", home()), (V{"chess.desktop", "org.example.Editor.desktop"}));
    EXPECT_EQ(names("editor : show apps", home()), (V{"org.example.Editor.desktop"}));
    EXPECT_EQ(names("text : apps", home()), (V{"org.example.Editor.desktop"})); // by its shown name too
    EXPECT_EQ(names("help : apps", home()), V{});                       // kept out of menus: not shown,
    EXPECT_EQ(names("notes", home()), (V{"chess.desktop", "helper.desktop", "org.example.Editor.desktop"}));
    EXPECT_EQ(source->namesOfAllApps(), (V{"chess.desktop", "helper.desktop", "org.example.Editor.desktop"}));
    EXPECT_EQ(names(": games", home()), V{"chess.desktop"});
    EXPECT_EQ(names("notes", home()).size(), 3u); // a games search keeps the last apps search's finds
    EXPECT_EQ(names(": apps", home()).size(), 2u);
    EXPECT_EQ(names("notes", home()).size(), 3u); // the helper found again, once

    // No place to search, or a remembered folder in the query: nothing.
    EXPECT_EQ(names(": show apps", std::nullopt), V{});
    EXPECT_EQ(names(": show apps", SearchLocation({}, "nowhere")), V{});
    DefaultsStore::standard().set(FavoriteFolders::defaultsKey, {{"downloads", tree.path("")}});
    EXPECT_EQ(names(": downloads", home()), V{});
    DefaultsStore::standard().removeObject(FavoriteFolders::defaultsKey);

    // A stopped search hands over what its listing found before the stop: nothing here.
    const SearchQuery query(": apps", home());
    CollectingSearchDataSourceDelegate stopped(false, [] { return true; });
    source->search(query, stopped);
    EXPECT_TRUE(stopped.results().empty());

    ShowAppsCommandFactory factory;
    const auto games = std::dynamic_pointer_cast<ShowAppsCommand>(factory.create("listGames", {}, {}));
    const auto apps = std::dynamic_pointer_cast<ShowAppsCommand>(factory.create("listApps", {}, {}));
    ASSERT_TRUE(games && apps);
    EXPECT_EQ(games->category, ShowAppsCommand::Category::games);
    EXPECT_EQ(apps->category, ShowAppsCommand::Category::apps);
    EXPECT_FALSE(factory.create("listAll", {}, {}));
    EXPECT_EQ(games->commandToString(), "apps");
    EXPECT_TRUE(games->isReplaceableWith(*apps));
    EXPECT_TRUE(games->commandStopsWordBasedSearches());
    const auto copy = std::dynamic_pointer_cast<ShowAppsCommand>(games->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->category, ShowAppsCommand::Category::games);
    EXPECT_NE(copy->id(), games->id());
}

} // namespace
} // namespace tarnivo

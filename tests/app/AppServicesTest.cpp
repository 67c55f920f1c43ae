#include "app/AppServices.h"

#include "caches/index/ContentIndexServices.h"
#include "results/UINode.h"
#include "results/UINodeModel.h"
#include "sidebar/HistoryController.h"
#include "tests/search/SearchManagerTestSupport.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo::testing {
namespace {

using AppServicesTest = SearchManagerFixture;

// The libraries below app hear of searches and new rows only through what the launch hands them.
TEST_F(AppServicesTest, CacheBuildsAndWindowRowsHearOfSearchesAndNewRows)
{
    const auto caches = AppServices::cacheServices(nullptr);
    const auto windowRows = AppServices::queryWindows(nullptr).content;

    auto e = std::make_shared<ScriptedEngine>(SearchResultSupplier::fileSystem);
    e->runUntilStopped = true;
    auto m = makeManager(query("report"), {{}, {e}});
    EXPECT_FALSE(caches->anySearchesInProgress());
    m->search();
    ASSERT_TRUE(e->started.wait());
    EXPECT_TRUE(caches->anySearchesInProgress());
    EXPECT_TRUE(windowRows.anySearchesInProgress());
    e->searchShouldStop();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_FALSE(caches->anySearchesInProgress());
    EXPECT_FALSE(windowRows.anySearchesInProgress());

    auto rows = UINodeModel::create();
    EXPECT_FALSE(caches->anyNewlyVisibleNodes());
    rows->addRequiredChecks({std::make_shared<UINode>(fileResult("/x/a"), EnvironmentWindow{})});
    EXPECT_TRUE(caches->anyNewlyVisibleNodes());
    rows->stop();
}

// A compacted legacy cache file's temporary copy is named after the program's start.
TEST(AppServicesLaunch, TheCachesKnowWhenTheProgramStarted)
{
    const auto started = std::chrono::system_clock::now();
    EXPECT_EQ(AppServices::cacheServices(nullptr, started)->launchDate, started);
    EXPECT_FALSE(AppServices::cacheServices(nullptr)->launchDate);
}

// Query fields complete from the history as it stands, also after it changed.
TEST_F(AppServicesTest, QueryFieldsReadTheCurrentHistory)
{
    const auto field = AppServices::queryWindows(nullptr).field;
    ASSERT_TRUE(field.historyQueries);
    (void)field.historyQueries();
    HistoryController(DefaultsStore::standard()).addQuery("calc notes");
    loop->runUntilIdle(); // the change is announced on the main queue
    const auto history = field.historyQueries();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front(), "calc notes");
}

} // namespace
} // namespace tarnivo::testing

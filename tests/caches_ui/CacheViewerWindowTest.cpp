/*
 * Drives the cache viewer window through a real QApplication over small text caches built in a
 * temporary folder. The fixture hands the window a function that returns its `caches` list, so a
 * test fills the list before it shows the window. Checks of loaded content wait in settle(), which
 * runs the services' loop and Qt's events together until a condition holds. One test walks from
 * the listing to the filter, the paths and the words, each step resting on the state the last one
 * left; the other opens the window on an empty list.
 */
#include "caches/ui/CacheViewerWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>

#include "caches/index/ContentIndex.h"
#include "tests/caches_index/CacheBuildTestSupport.h"
#include "tests/core/ScopedLocale.h"

namespace tarnivo {
namespace {

struct CacheViewerWindowTest : ::testing::Test {
    // Runs before the members are destroyed, so the window goes while the application and the
    // services still exist; the loop then finishes work that was already queued.
    ~CacheViewerWindowTest() override
    {
        delete CacheViewerWindow::shown();
        services.loop.loop->runUntilIdle();
    }
    std::shared_ptr<ContentIndex> buildCache(const std::string& name, const std::vector<std::string>& files)
    {
        return test::builtTextCache(services, temp.path, name, files);
    }
    // The window's work comes back through the main queue, which this test's run loop pumps.
    bool settle(const std::function<bool()>& done)
    {
        return services.loop.loop->runUntil([&] {
            QApplication::processEvents();
            return done();
        });
    }
    QStringList rows(QTreeView* view) const
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts << view->model()->index(row, 0).data().toString();
        return texts;
    }

    test::ScopedLocale english{"en_US"};
    int argc = 1;
    char name[8] = "tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    test::ScriptedCacheServices services;
    test::TempFolder temp;
    ContentIndexManager::IndexList caches;
};

TEST_F(CacheViewerWindowTest, ListsTheChosenCacheFiltersOnReturnAndShowsThePathsOfAName)
{
    services.words["report.txt"] = {{"quarterly", 1}};
    caches = {buildCache("Reports", {"report.txt", "old/report.txt", "notes.md"})};
    auto* window = CacheViewerWindow::show([this] { return caches; });
    EXPECT_EQ(CacheViewerWindow::show([this] { return caches; }), window); // one window
    EXPECT_EQ(window->windowTitle(), "Cache Viewer");
    auto* cacheMenu = window->findChild<QComboBox*>("cacheMenu");
    EXPECT_EQ(cacheMenu->currentText(), "Reports");
    ASSERT_TRUE(settle([&] { return rows(window->entriesView()).size() == 3; }));
    // Three files give three rows: report.txt appears once for its two places, and the folder
    // "old" has a row of its own.
    EXPECT_EQ(rows(window->entriesView()), (QStringList{"notes.md", "old", "report.txt"}));
    EXPECT_EQ(window->statusLine()->text(), "Shown: 3 of 3 \u2022 Paths: 0");
    EXPECT_FALSE(window->pathsView()->isVisibleTo(window));

    auto* filter = window->findChild<QLineEdit*>("filter");
    filter->setText("rep");
    ASSERT_TRUE(settle([&] { return !window->model().isLoading(); }));
    EXPECT_EQ(rows(window->entriesView()).size(), 3); // typing alone filters nothing
    emit filter->returnPressed();
    ASSERT_TRUE(settle([&] { return rows(window->entriesView()) == QStringList{"report.txt"}; }));

    window->entriesView()->setCurrentIndex(window->entriesView()->model()->index(0, 0));
    ASSERT_TRUE(settle([&] { return window->pathsView()->model()->rowCount() == 2; }));
    EXPECT_TRUE(window->pathsView()->isVisibleTo(window));
    EXPECT_EQ(window->statusLine()->text(), "Shown: 1 of 3 \u2022 Paths: 2");

    // The words of the same cache, filtered by the text in force.
    auto* kinds = window->findChild<QComboBox*>("kindMenu");
    // setCurrentIndex() alone doesn't emit activated(), which Qt keeps for a user's choice, so the
    // test emits it.
    kinds->setCurrentIndex(1);
    emit kinds->activated(1);
    // The section's entries are counted before the filter: one word is there, while no row shows.
    ASSERT_TRUE(settle([&] { return !window->model().isLoading() && window->model().shownSection().entries().size() == 1; }));
    EXPECT_TRUE(rows(window->entriesView()).isEmpty()); // "quarterly" does not start with "rep"
}

TEST_F(CacheViewerWindowTest, WithNoCacheTheMenuSaysSo)
{
    auto* window = CacheViewerWindow::show([this] { return caches; });
    EXPECT_EQ(window->findChild<QComboBox*>("cacheMenu")->currentText(), "No caches available");
    ASSERT_TRUE(settle([&] { return !window->model().isLoading(); }));
    EXPECT_EQ(window->statusLine()->text(), "Shown: 0 of 0 \u2022 Paths: 0");
}

} // namespace
} // namespace tarnivo

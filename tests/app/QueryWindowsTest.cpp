/*
 * Runs the application's entry points against real query windows: the first activation, the text
 * and folder services, and the advanced info service. QueryWindows::access turns the fixture's
 * environment into the calls the tests make, directly or through AppDelegate, and the result is
 * read from QueryWindowController::allQueryWindows() or AdvancedInfoWindow::all(). Two loops take
 * part: the fixture's own run loop, whose clock the tests move through advance(), and Qt's event
 * loop, which runUntil turns. Work that passes through both needs both to be driven before it can
 * be checked.
 */
#include "app/QueryWindows.h"

#include <cmath>
#include <fstream>

#include <QLineEdit>

#include "inspector/ui/AdvancedInfoWindow.h"
#include "platform/bookmarks/Security.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemEngines.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "shell/ui/EntryPoints.h"
#include "sidebar/GroupStore.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {
namespace {

// The shell over real (offscreen) query windows.
class QueryWindowsTest : public test::WidgetsTest {
  protected:
    // The members, environment among them, are built before this body runs, so the defaults can be
    // filled in here.
    QueryWindowsTest() { environment->defaults = &store; }
    // The windows use this fixture's store, groups and tags, so they must be gone before the
    // members are destroyed. Closing only starts that: the wait sees them leave the list, and the
    // posted deletes then run their destructors.
    ~QueryWindowsTest() override
    {
        for (auto* window : QueryWindowController::allQueryWindows())
            window->close();
        runUntil([] { return QueryWindowController::allQueryWindows().empty(); });
        // The closed windows go now, and with them their observers of this test's store.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EntryPoints::shared() = EntryPoints();
    }
    void advance(double seconds)
    {
        // Small steps let work due at different moments run in turn instead of all at the end:
        // advance(0.1) makes ten steps of 0.01 s. Rounding keeps the division from losing a step
        // to floating point.
        for (auto steps = std::llround(seconds / 0.01); steps > 0; --steps) {
            runLoop.clock->advance(0.01);
            runLoop.loop->runUntilIdle();
        }
    }

    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    test::ScopedRunLoop runLoop;
    TNScriptRunner scriptRunner{{}};
    GroupStore groups{store};
    Security security{store};
    LabelTagManager tags{store, tagNames};
    // Being the last member, this is released before the groups, security and tags it points to.
    const std::shared_ptr<QueryWindowController::Environment> environment = [this] {
        auto made = std::make_shared<QueryWindowController::Environment>();
        made->location.groups = &groups;
        made->location.security = &security;
        made->content.inspector.tags = &tags;
        return made;
    }();
};

TEST_F(QueryWindowsTest, TheFirstActivationOpensAWindowAndTheCompanionsRequestSelectsItsSearchField)
{
    AppDelegate delegate(
        {.windows = QueryWindows::access(environment), .clock = runLoop.clock, .defaults = &store},
        scriptRunner);
    delegate.activate(false);
    advance(0.01);
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u) << "the first activation opens one";
    auto* window = QueryWindowController::allQueryWindows().front();

    // The companion's request: the activation that follows selects the window's search field.
    auto* elsewhere = new QLineEdit(window);
    // Focus is moved away first; otherwise the final check could pass without the request having
    // done anything.
    elsewhere->show();
    elsewhere->setFocus();
    ASSERT_EQ(window->focusWidget(), elsewhere);
    EntryPoints::shared().ensureQueryWindowIsOpen();
    delegate.activate(false);
    advance(0.01);
    QWidget& field = window->windowContent().queryTextFieldsVC();
    EXPECT_TRUE(field.isAncestorOf(window->focusWidget()));
}

TEST_F(QueryWindowsTest, TheTextServiceSearchesAndTheFolderServiceOnlySetsTheLocation)
{
    FileSystemEngines::registerAll(std::make_shared<FSCILiveManager>());
    const auto access = QueryWindows::access(environment);
    access.searchInsideServicePastboard({folder.path.string()});
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u) << "a window when none is open";
    auto* window = QueryWindowController::allQueryWindows().front();
    // As the application's loop does before the next turn: the new window's own set-up.
    runUntil([&] { return window->windowContent().isVisible(); });
    advance(0.01);
    const auto& hub = *window->windowContentController();
    const auto location = [&] {
        const auto shown = window->windowContent().locationPopUp().location();
        return shown ? shown->locationURLs() : std::vector<std::string>();
    };
    // The location pop-up's rebuild runs on the main queue and the Qt loop both.
    runUntil([&] {
        runLoop.loop->runUntilIdle();
        return location() == std::vector<std::string>{folder.path.string()};
    });
    EXPECT_FALSE(hub.search().currentSearchManagerIdentity()) << "no search starts by itself";

    access.searchUsingServicePastboard("report");
    advance(0.01);
    // Each pass moves the clock on by 0.1 s, so a search that starts after a delay gets its time
    // without a real wait.
    runUntil([&] {
        advance(0.1);
        return hub.search().currentSearchManagerIdentity().has_value();
    });
    EXPECT_EQ(QueryWindowController::allQueryWindows().size(), 1u) << "the open window is taken";
    EXPECT_EQ(hub.queryText(), "report");
    EXPECT_TRUE(hub.search().currentSearchManagerIdentity()) << "the search starts";
    EXPECT_EQ(location(), std::vector<std::string>{folder.path.string()});
}

TEST_F(QueryWindowsTest, TheAdvancedInfoServiceShowsOneWindowPerFileInTheirOrder)
{
    std::vector<std::string> files;
    // Made out of alphabetical order, so that a sorted result would not pass for the given order.
    for (const char* name : {"c.txt", "a.txt", "b.txt"}) {
        files.push_back((folder.path / name).string());
        std::ofstream(files.back()) << "x";
    }
    EntryPoints entryPoints;
    // A default Environment carries the function the application itself uses, so real windows are
    // opened.
    entryPoints.showAdvancedInfo = AppDelegate::Environment().showAdvancedInfo;
    entryPoints.serviceShowAdvancedInfo(files);
    entryPoints.serviceShowAdvancedInfo({files[1]}); // brought forward, not made again
    std::vector<std::string> shown;
    for (const auto& info : AdvancedInfoWindow::all()) {
        shown.push_back(info->targetPath());
        EXPECT_TRUE(info->window()->isVisible());
    }
    EXPECT_EQ(shown, files);
    for (const auto& info : AdvancedInfoWindow::all())
        info->window()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tarnivo

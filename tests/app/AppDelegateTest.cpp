/*
 * Checks how the application starts, becomes active and quits, by calling an AppDelegate whose
 * surroundings are callbacks that record into the fixture. Delayed work runs on a manual clock and
 * happens only when advance() moves it, while bus messages, signals and alerts pass through Qt's
 * own loop and are awaited with runUntil. EntryPoints::shared() and the handlers of Workspace
 * outlive a test, so a test that lets them refer to its local delegate clears them at its end. Two
 * smaller tests cover the version check and the built-in icon.
 */
#include "app/AppDelegate.h"

#include <cmath>
#include <csignal>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "app/TarnivoApp.h"
#include "app/TerminationSignals.h"
#include "platform/desktop/ui/Workspace.h"
#include "core/ui/DistributedNotificationCenter.h"
#include "shell/ui/EntryPoints.h"
#include "tests/core/TempFolder.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

TEST(TarnivoApp, PreReleaseBuildsAreTheAlphaBetaAndDebugOnes)
{
    // A letter in the version is enough, as in 2.0b1 and 1.4a2. Otherwise the program's path
    // decides: a folder build-debug counts, one named Debug does not. A leading 0, as in 0.1.0,
    // does not make a pre-release.
    const struct {
        const char* version;
        const char* program;
        bool preRelease;
    } cases[] = {
        {"2.0b1", "/usr/bin/tarnivo", true},     {"1.4a2", "/usr/bin/tarnivo", true},
        {"3.1", "/home/x/Debug/tarnivo", false}, {"3.1", "/home/x/build-debug/bin/tarnivo", true},
        {"0.1.0", "/usr/bin/tarnivo", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarnivoApp::isPreRelease(c.version, c.program), c.preRelease)
            << c.version << " " << c.program;
}

using TarnivoAppIconTest = test::WidgetsTest;

// Without an icon theme that has it (a build not installed), the icon built into the program stands.
TEST_F(TarnivoAppIconTest, TheApplicationIconIsThereWithoutTheTheme)
{
    const QIcon icon = TarnivoApp::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(64, 64).toImage();
    ASSERT_FALSE(image.isNull());
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 128;
    // More than a quarter of the pixels must be over half opaque, which is over 1024 of 4096 at 64
    // by 64. An icon that loads but draws nothing would pass the null checks above and fail here.
    // The image's own size is used because a pixmap can be larger on a scaled screen.
    EXPECT_GT(painted, image.width() * image.height() / 4);
}

// A delegate over real (offscreen) windows and a main queue on a manual clock.
class AppDelegateTest : public test::WidgetsTest {
  protected:
    AppDelegateTest()
    {
        // The entry points are shared by all tests; a request left over from an earlier one would
        // turn the first activation's false into true.
        EntryPoints::shared().wasActivatedByHelper = false;
        environment.windows.windows = [this] {
            std::vector<QWidget*> list;
            for (auto& window : windows)
                list.push_back(window.get());
            return list;
        };
        // Records each request and makes a window only for the first, so windows.front() is the
        // one that later requests find.
        environment.windows.newQueryWindowIfNoneCurrentlyOpen = [this](bool selectSearchField) {
            asked.push_back(selectSearchField);
            if (windows.empty())
                windows.push_back(std::make_unique<QWidget>());
            return windows.front().get();
        };
        // Reads the member at each call, so a test can change indexing after the delegate was
        // made.
        environment.caches.isIndexing = [this] { return indexing; };
        environment.caches.cancelAll = [this] { ++cancels; };
        environment.clock = runLoop.clock;
        environment.defaults = &store;
        // The login item starts no companion of the build.
        environment.companion = folder.path / "tarnivo-helper";
    }

    // Runs what falls due within `seconds` of manual time, in steps of 10 ms.
    void advance(double seconds)
    {
        // Rounded because the division can fall just short: 0.3 / 0.01 gives slightly less than
        // 30, and cutting it off would lose a step. Running the loop after each small step lets
        // work that schedules more work go on within the same call.
        for (auto steps = std::llround(seconds / 0.01); steps > 0; --steps) {
            runLoop.clock->advance(0.01);
            runLoop.loop->runUntilIdle();
        }
    }
    // The process lives on after a quit in these tests, so the quit is recognised by the key it
    // leaves in the defaults.
    bool terminated() const { return store.boolValue("hasLaunchedBefore"); }

    test::TempFolder folder;
    // Needs folder declared before it, and the environment holds a pointer to it.
    DefaultsStore store{folder.path / "defaults.json"};
    test::ScopedRunLoop runLoop;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<bool> asked;
    bool indexing = false;
    int cancels = 0;
    AppDelegate::Environment environment;
    TNScriptRunner scriptRunner{{}};
};

TEST_F(AppDelegateTest, ActivationTakesAQueryWindowATinyDelayLaterWithTheCompanionsRequest)
{
    AppDelegate delegate(environment, scriptRunner);
    delegate.activate(false);
    // Runs what is due without moving the clock, so a window asked for inside activate() would
    // show up here.
    runLoop.loop->runUntilIdle();
    EXPECT_TRUE(asked.empty()) << "not inside the activation";
    advance(0.01);
    EXPECT_EQ(asked, std::vector<bool>{false});

    // The companion's notification comes just before its activation; resigning forgets it.
    EntryPoints::shared().ensureQueryWindowIsOpen();
    delegate.activate(false);
    advance(0.01);
    delegate.applicationDidResignActive();
    delegate.activate(false);
    advance(0.01);
    // In order: a plain activation, one with the companion's request, and one after resigning had
    // dropped that request.
    EXPECT_EQ(asked, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(windows.front()->isVisible()) << "an activation of our own raises nothing";

    // A second launch also brings the window it finds forward.
    EntryPoints::shared().activate = [&] { delegate.activate(true); };
    EntryPoints::shared().activate();
    advance(0.01);
    EXPECT_TRUE(windows.front()->isVisible());
    // The lambda refers to the local delegate, while the entry points live on after this test.
    EntryPoints::shared().activate = nullptr;
}

TEST_F(AppDelegateTest, TheLaunchWiresTheEntryPointsAndTheCompanionsRequest)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    std::vector<QueryURLRequest> searches;
    environment.windows.searchInQueryWindow = [&](const QueryURLRequest& request) {
        searches.push_back(request);
    };
    // One list for three kinds of service, each with its own prefix, so that the order of the
    // calls is checked too.
    std::vector<std::string> services;
    environment.showAdvancedInfo = [&](const std::string& path) { services.push_back("info " + path); };
    environment.windows.searchUsingServicePastboard = [&](const std::string& text) {
        services.push_back("text " + text);
    };
    environment.windows.searchInsideServicePastboard = [&](const std::vector<std::string>& folders) {
        services.push_back("inside " + folders.at(0));
    };
    AppDelegate delegate(environment, scriptRunner);
    delegate.launch();
    advance(0.01);
    EXPECT_EQ(asked, std::vector<bool>{false}) << "the first activation comes with the launch";
    // The version is stored as a number, so the build number has to parse as an integer.
    EXPECT_EQ(store.integer("lastVersion"), std::stoll(TarnivoApp::buildNumber()));

    // The value of q becomes the request's first field and that of location its second.
    EntryPoints::shared().handleURL("tarnivo:?q=report&location=Home");
    EXPECT_EQ(searches, (std::vector<QueryURLRequest>{{"report", "Home"}}));
    // Two paths make two calls, in the order given and not sorted.
    EntryPoints::shared().serviceShowAdvancedInfo({"/tmp/b", "/tmp/a"});
    EntryPoints::shared().serviceSearchUsingText("report");
    EntryPoints::shared().serviceSearchInside({"/tmp"});
    EXPECT_EQ(services, (std::vector<std::string>{"info /tmp/b", "info /tmp/a", "text report", "inside /tmp"}));

    DistributedNotificationCenter::defaultCenter().post("com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen");
    // The notification travels over the session bus and arrives in a later turn of the loop.
    // Activating before the flag is set would ask with false.
    runUntil([] { return EntryPoints::shared().wasActivatedByHelper; });
    EntryPoints::shared().activate();
    advance(0.01);
    EXPECT_EQ(asked, (std::vector<bool>{false, true}));
    EntryPoints::shared() = EntryPoints();
}

// Where no file manager can show a folder, the launch's alert says so and offers the program's own window,
// with the file that was to be shown selected there.
TEST_F(AppDelegateTest, AFolderNoFileManagerCanShowIsOfferedInAWindowOfTheProgramsOwn)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    if (Workspace::anyFolderApplication())
        GTEST_SKIP() << "the desktop has an application for folders";
    // Each entry is the folder to open and the files to select in it.
    std::vector<std::pair<std::string, std::vector<std::string>>> opened;
    environment.browserWindows.openFolder = [&](const std::string& folder, const std::vector<std::string>& selecting) {
        opened.emplace_back(folder, selecting);
    };
    AppDelegate delegate(environment, scriptRunner);
    delegate.launch();
    advance(0.01);
    // Hides the fixture's folder of the same name for the rest of the test.
    test::TempFolder folder;
    const auto reports = folder.path / "Reports";
    std::filesystem::create_directory(reports);
    // Stays in place to the end of the test, so it can also answer an alert raised by the second
    // request below.
    test::AlertAnswerer answerer("Show in Tarnivo Window");
    Workspace::open(reports);
    runUntil([&] { return !opened.empty(); });
    // The alert names the folder by its last component, while the window below is opened with the
    // full path.
    EXPECT_EQ(answerer.seen, std::vector<std::string>{"No file manager is installed that can show \u201cReports\u201d."});
    EXPECT_EQ(answerer.icons, std::vector<int>{QMessageBox::Critical});
    using Opened = std::pair<std::string, std::vector<std::string>>;
    EXPECT_EQ(opened, (std::vector<Opened>{{reports.string(), {}}}));

    // Show in File Manager of a file, where no file manager is on the bus.
    auto* bus = QDBusConnection::sessionBus().interface();
    // A file manager that is running, or that the bus can start on demand, would take the request
    // itself and no window would be offered.
    if (!bus->isServiceRegistered("org.freedesktop.FileManager1") &&
        !bus->activatableServiceNames().value().contains("org.freedesktop.FileManager1")) {
        opened.clear();
        // q1.txt is never created. Its parent is the folder that opens, and the file is only
        // passed on as the selection.
        Workspace::activateFileViewerSelecting({reports / "q1.txt"});
        runUntil([&] { return !opened.empty(); });
        EXPECT_EQ(opened, (std::vector<Opened>{{reports.string(), {(reports / "q1.txt").string()}}}));
    }
    // The launch has wired these to the delegate, which is destroyed when the test returns.
    Workspace::setNoFileManagerHandler(nullptr);
    Workspace::setOpenFailureHandler(nullptr);
    EntryPoints::shared() = EntryPoints();
}

TEST_F(AppDelegateTest, InPreviewModeLaunchAndActivationDoNothingButQuitRuns)
{
    // The variable holds for the whole process. Up to unsetenv there are only EXPECTs, which go on
    // after a failure; an ASSERT would return early and leave preview mode on for later tests.
    setenv("XCODE_RUNNING_FOR_PREVIEWS", "1", 1);
    AppDelegate delegate(environment, scriptRunner);
    delegate.launch();
    advance(0.01);
    EXPECT_TRUE(asked.empty());
    // Empty because the launch wired nothing, so a later request to activate has nothing to call.
    EXPECT_FALSE(EntryPoints::shared().activate);
    EXPECT_FALSE(store.object("lastVersion"));
    delegate.terminate();
    unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    EXPECT_TRUE(terminated());
}

TEST_F(AppDelegateTest, BecomingActiveBringsBackTheFirstMiniaturisedWindowOnlyWhenNoneIsVisible)
{
    AppDelegate delegate(environment, scriptRunner);
    // Both start minimised, so the first call finds no visible window and restores windows[0]
    // alone. That window is then the visible one which makes the second call leave windows[1] as
    // it is.
    for (int i = 0; i < 2; ++i) {
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->showMinimized();
    }
    delegate.applicationWillBecomeActive();
    EXPECT_FALSE(windows[0]->isMinimized());
    EXPECT_TRUE(windows[1]->isMinimized());

    // One visible: the miniaturised one stays.
    delegate.applicationWillBecomeActive();
    EXPECT_TRUE(windows[1]->isMinimized());
}

TEST_F(AppDelegateTest, TheApplicationStateTurningActiveActivatesOnceAndLeavingItResigns)
{
    AppDelegate delegate(environment, scriptRunner);
    delegate.applicationStateChanged(Qt::ApplicationActive);
    // The state has not changed, so this must not ask for a second window.
    delegate.applicationStateChanged(Qt::ApplicationActive);
    advance(0.01);
    EXPECT_EQ(asked.size(), 1u);

    EntryPoints::shared().ensureQueryWindowIsOpen();
    delegate.applicationStateChanged(Qt::ApplicationInactive);
    // The request is dropped on leaving the active state, before the next activation could use it.
    EXPECT_FALSE(EntryPoints::shared().wasActivatedByHelper);
    delegate.applicationStateChanged(Qt::ApplicationActive);
    advance(0.01);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(AppDelegateTest, QuittingWhileNothingIsIndexingEndsAtOnceWithoutAnAlert)
{
    test::AlertAnswerer answerer("Quit");
    AppDelegate delegate(environment, scriptRunner);
    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::terminateNow);
    // No advance() follows: with nothing indexing, the quit is complete when terminate() returns.
    delegate.terminate();
    EXPECT_TRUE(terminated());
    EXPECT_TRUE(answerer.seen.empty());
}

TEST_F(AppDelegateTest, QuittingStoresTheBrowserWindowsBeforeClosingThem)
{
    std::vector<std::string> steps;
    // Replaces the whole group of callbacks; those not named here are left at their defaults.
    environment.browserWindows = {.saveOpenWindows = [&] { steps.push_back("save"); },
                                  .closeOpenWindows = [&] { steps.push_back("close"); }};
    AppDelegate delegate(environment, scriptRunner);
    delegate.terminate();
    // Once closed, the windows would no longer be among the open ones to store.
    EXPECT_EQ(steps, (std::vector<std::string>{"save", "close"}));
}

TEST_F(AppDelegateTest, TheApplicationsQuitIsTheTerminateRequest)
{
    AppDelegate delegate(environment, scriptRunner);
    // Posted to run inside exec(), since a quit before the loop starts has no effect on it.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    // Ends the loop with 1 if the quit does not, so the test fails instead of hanging and a result
    // of 0 tells the two apart.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(terminated());
}

TEST_F(AppDelegateTest, QuittingWhileIndexingAsksAndWaitsForTheCachesToStop)
{
    indexing = true;
    AppDelegate delegate(environment, scriptRunner);
    {
        // Lives in its own block, so that it is gone before the answerer with the other reply is
        // made.
        test::AlertAnswerer answerer("Keep Running");
        delegate.terminate();
        EXPECT_EQ(answerer.seen, std::vector<std::string>{"Tarnivo is busy updating caches."});
    }
    // Longer than the eight seconds a quit may wait. Had "Keep Running" started that wait all the
    // same, it would have ended by now.
    advance(10);
    EXPECT_FALSE(terminated());
    EXPECT_EQ(cancels, 0);

    test::AlertAnswerer answerer("Quit");
    delegate.terminate();
    // The caches are told to stop as soon as the alert is answered, before any time passes.
    EXPECT_EQ(cancels, 1);
    advance(0.3);
    delegate.terminate();
    EXPECT_EQ(answerer.seen.size(), 1u) << "a request while one is pending asks nothing";
    EXPECT_FALSE(terminated());
    indexing = false;
    // The delegate looks at the caches at intervals, so the end of indexing is noticed at the next
    // look, which falls within this tenth of a second.
    advance(0.1);
    EXPECT_TRUE(terminated()) << "at the first look after the caches stopped";
}

TEST_F(AppDelegateTest, QuittingWhileIndexingEndsAfterEightSecondsAtTheLatest)
{
    indexing = true;
    AppDelegate delegate(environment, scriptRunner);
    test::AlertAnswerer answerer("Quit");
    delegate.terminate();
    // 7.9 seconds are 790 steps, one tenth short of the limit; the next advance reaches 8.
    advance(7.9);
    EXPECT_FALSE(terminated());
    advance(0.1);
    EXPECT_TRUE(terminated());
    // Still true, so it was the time limit that ended the wait and not the caches.
    EXPECT_TRUE(indexing);
}

TEST_F(AppDelegateTest, TerminationSignalsSendTheTerminateRequest)
{
    for (int number : TerminationSignals::signalNumbers) {
        int requests = 0;
        TerminationSignals termination([&] { ++requests; });
        // raise returns with the process alive, and the request comes only when the loop looks, so
        // the second signal falls into the same look.
        std::raise(number);
        std::raise(number);
        runUntil([&] { return requests > 0; });
        // Gives a second request the chance to arrive, since runUntil stops at the first.
        QApplication::processEvents();
        EXPECT_EQ(requests, 1) << "two signals before the loop looked make one request (signal " << number
                               << ")";
    }
}

} // namespace
} // namespace tarnivo

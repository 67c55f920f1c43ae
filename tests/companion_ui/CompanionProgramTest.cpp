// The companion and the application as they run on a desktop: a private X server, a private session
// bus and private folders; the hot key is pressed as a user would, through the X server.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "core/ui/DistributedNotificationCenter.h"
#include "tests/companion_ui/XServerTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

using namespace std::chrono_literals;

constexpr xcb_keysym_t F1 = 0xffbe, F12 = 0xffc9;

class CompanionProgramTest : public test::WidgetsTest {
  protected:
    void SetUp() override
    {
        if (server.display.empty())
            GTEST_SKIP() << "Xvfb missing";
        ASSERT_FALSE(bus.address.empty());
        ASSERT_TRUE(x.connected());
        for (const char* sub : {"config/tarnivo", "cache", "data", "run", "home"})
            std::filesystem::create_directories(root.path / sub);
        std::filesystem::permissions(root.path / "run", std::filesystem::perms::owner_all);
        // The news already seen: its sheet would take the focus the test gives its own window.
        std::ofstream(root.path / "config/tarnivo/defaults.json")
            << R"({"bringToFrontHotKey": true, "showInMenuBar": true, "NewsUpdate": 142000})";
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address), "companion-program-test"));
        ASSERT_TRUE(connection->isConnected());
        notifications = std::make_unique<DistributedNotificationCenter>(*connection);
        ASSERT_TRUE(notifications->addObserver("com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen", [this] { ++requests; }));
    }
    void TearDown() override
    {
        // The application was started by the companion: found by its name on the test's bus.
        if (connection && connection->isConnected()) {
            const auto application = connection->interface()->servicePid("com.vantrelle.Tarnivo");
            if (application.isValid() && application.value() > 0)
                kill(static_cast<pid_t>(application.value()), SIGKILL);
        }
        if (helper > 0) {
            kill(helper, SIGKILL);
            waitpid(helper, nullptr, 0);
        }
        notifications.reset();
        connection.reset();
        QDBusConnection::disconnectFromBus("companion-program-test");
    }

    std::map<std::string, std::string> environment() const
    {
        return {
            {"QT_QPA_PLATFORM", "xcb"},
            {"DISPLAY", server.display},
            {"DBUS_SESSION_BUS_ADDRESS", bus.address},
            {"HOME", (root.path / "home").string()},
            {"XDG_CONFIG_HOME", (root.path / "config").string()},
            {"XDG_CACHE_HOME", (root.path / "cache").string()},
            {"XDG_DATA_HOME", (root.path / "data").string()},
            {"XDG_RUNTIME_DIR", (root.path / "run").string()},
        };
    }
    // The application's visible windows, as the X server lists them.
    std::vector<xcb_window_t> applicationWindows() const
    {
        std::vector<xcb_window_t> windows;
        std::istringstream ids(
            test::output({"xdotool", "search", "--onlyvisible", "--classname", "^tarnivo$"}, environment()));
        for (xcb_window_t id; ids >> id;)
            windows.push_back(id);
        return windows;
    }
    bool applicationWindowIsInFront()
    {
        const auto windows = applicationWindows();
        return std::find(windows.begin(), windows.end(), x.topWindow()) != windows.end();
    }
    // What the test waits for happens in other processes: looked at again until the safety limit.
    bool eventually(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + test::safetyLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }
    // Presses the hot key and then F12 while the test's window has the focus: true when the hot key
    // did not reach the window, so the companion's grab took it. Key events keep their order, so the
    // window's F12 says that the hot key has gone one way or the other.
    bool companionTookHotKey()
    {
        if (!test::output({"xdotool", "key", "ctrl+F1", "F12"}, environment()).empty())
            return false;
        bool windowHeardHotKey = false;
        for (auto code = x.nextKeyPress(); code; code = x.nextKeyPress()) {
            if (*code == x.keyCode(F1))
                windowHeardHotKey = true;
            if (*code == x.keyCode(F12))
                return !windowHeardHotKey;
        }
        ADD_FAILURE() << "the window heard no F12";
        return false;
    }

    test::PrivateXServer server;
    test::PrivateSessionBus bus;
    test::XClient x{server.display};
    test::TempFolder root;
    std::unique_ptr<QDBusConnection> connection;
    std::unique_ptr<DistributedNotificationCenter> notifications;
    int requests = 0;
    pid_t helper = -1;
};

TEST_F(CompanionProgramTest, TheHotKeyLaunchesTheApplicationThenBringsItsWindowForwardWithOneRequest)
{
    helper = test::spawn({TARNIVO_PROGRAM_DIR "/tarnivo-helper"}, environment());
    ASSERT_GT(helper, 0);
    // Not running: launched, and asked nothing. Until the companion has grabbed the key, the test's
    // window hears it.
    x.focusOwnWindow();
    ASSERT_TRUE(eventually([&] { return companionTookHotKey(); }));
    ASSERT_TRUE(eventually([&] { return applicationWindowIsInFront(); })) << "the launched application's window";
    ASSERT_TRUE(connection->interface()->isServiceRegistered("com.vantrelle.Tarnivo").value());

    // Running, behind another program's window: asked once, and its window comes forward.
    const xcb_window_t other = x.focusOwnWindow();
    ASSERT_TRUE(eventually([&] { return x.topWindow() == other; }));
    ASSERT_TRUE(companionTookHotKey());
    ASSERT_TRUE(eventually([&] { return requests > 0 && applicationWindowIsInFront(); }));
    // A request from the first press would have come before this one, from the same sender.
    EXPECT_EQ(requests, 1);
}

TEST_F(CompanionProgramTest, ACompanionThatCannotReachItsBusEnds)
{
    // The bus of the session it was started for is gone: its socket no longer exists.
    auto gone = environment();
    gone["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (root.path / "run/gone-bus").string();
    helper = test::spawn({TARNIVO_PROGRAM_DIR "/tarnivo-helper"}, gone);
    ASSERT_GT(helper, 0);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(helper, &status, WNOHANG) == helper; })) << "it stays";
    helper = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
}

} // namespace
} // namespace tarnivo

#include "shell/ui/CompanionLoginItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <fstream>
#include <QStandardPaths>

#include <csignal>

#include "core/AtomicFile.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "platform/loginitems/LoginItems.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

class CompanionLoginItemTest : public test::WidgetsTest {
  protected:
    void SetUp() override { MainQueue::bind(std::make_shared<QtMainQueue>()); }
    void TearDown() override { MainQueue::unbind(); }

    void drainMainQueue()
    {
        bool reached = false;
        MainQueue::post([&] { reached = true; });
        runUntil([&] { return reached; });
    }

    test::ScopedXdg xdg;
    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    std::filesystem::path entry = *LoginItems::autostartFile(CompanionLoginItem::identifier);
};

TEST_F(CompanionLoginItemTest, TheEntryFollowsTheSwitches)
{
    const struct {
        std::optional<bool> hotKey, menuBar;
        bool registered;
    } cases[] = {
        {false, false, false}, {std::nullopt, std::nullopt, true}, // first start: only the menu-bar icon
        {true, false, true},   {false, true, true},
        {true, true, true},
    };
    Preferences::startup("1", store);
    for (const auto& c : cases) {
        store.set("bringToFrontHotKey", c.hotKey ? DefaultsValue(*c.hotKey) : DefaultsValue());
        store.set("showInMenuBar", c.menuBar ? DefaultsValue(*c.menuBar) : DefaultsValue());
        if (!c.hotKey)
            Preferences::startup("1", store);
        CompanionLoginItem::activateOrQuitHotKeyStatusMenuSupportApp(store, "/opt/tarnivo/tarnivo-helper");
        EXPECT_EQ(std::filesystem::exists(entry), c.registered);
    }
    EXPECT_NE(AtomicFile::read(entry)->find("Exec=/opt/tarnivo/tarnivo-helper\n"), std::string::npos);

    // The desktop accepts the entry, also for a program path that needs quoting.
    CompanionLoginItem::setLaunchAtLogin(true, "/opt/My $Apps/100%/tarnivo-helper");
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed";
    QProcess validate;
    validate.start("desktop-file-validate", {QString::fromStdString(entry.string())});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    EXPECT_EQ(validate.readAllStandardOutput().toStdString(), "");
}

TEST_F(CompanionLoginItemTest, AProgramOfABuildFolderIsNeverStartedAtLogin)
{
    Preferences::startup("1", store);
    store.set("bringToFrontHotKey", true);
    const auto build = folder.path / "build";
    std::filesystem::create_directories(build / "bin");
    std::ofstream(build / "CMakeCache.txt") << "# CMake\n";
    // An entry left by an earlier launch from the build goes as well.
    CompanionLoginItem::setLaunchAtLogin(true, build / "bin" / "tarnivo-helper");
    ASSERT_TRUE(std::filesystem::exists(entry));
    for (const auto& program : {build / "bin" / "tarnivo-helper", build / "tarnivo-helper"}) {
        SCOPED_TRACE(program.string());
        CompanionLoginItem::activateOrQuitHotKeyStatusMenuSupportApp(store, program);
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
}

TEST_F(CompanionLoginItemTest, AFailedRegistrationShowsTheAlertAndAFailedRemovalDoesNot)
{
    test::AlertAnswerer answerer("OK");
    // A folder in the entry's place can be neither replaced nor unlinked.
    std::filesystem::create_directories(entry / "inside");
    CompanionLoginItem::setLaunchAtLogin(false, "/opt/helper");
    drainMainQueue();
    EXPECT_TRUE(answerer.seen.empty());

    CompanionLoginItem::setLaunchAtLogin(true, "/opt/helper");
    drainMainQueue();
    EXPECT_EQ(answerer.seen.size(), 1u);
}

volatile std::sig_atomic_t terminations = 0;

// A process of the session that holds the companion's name is not ended by the quit; only the companion's
// own Quit is asked for (the companion program's side runs in the Settings tests).
TEST_F(CompanionLoginItemTest, AStrangerHoldingTheCompanionsNameIsNotEnded)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    // This process is the stranger: a signal to it is counted, not fatal.
    terminations = 0;
    const auto previous = std::signal(SIGTERM, [](int) { ++terminations; });
    QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stranger");
    ASSERT_TRUE(stranger.registerService(CompanionLoginItem::identifier));
    QDBusConnection application = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "application");

    CompanionLoginItem::quitCompanion(application);
    // The bus keeps one sender's messages to one receiver in order: the ping comes after the quit.
    const QDBusMessage ping = application.call(
        QDBusMessage::createMethodCall(CompanionLoginItem::identifier, "/", "org.freedesktop.DBus.Peer", "Ping"));
    EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(application.interface()->isServiceRegistered(CompanionLoginItem::identifier).value());

    std::signal(SIGTERM, previous);
    QDBusConnection::disconnectFromBus("stranger");
    QDBusConnection::disconnectFromBus("application");
}

} // namespace
} // namespace tarnivo

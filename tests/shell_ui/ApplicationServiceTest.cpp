#include "shell/ui/ApplicationService.h"

#include <QDBusConnectionInterface>
#include <QObject>
#include <QUrl>

#include "core/ui/DistributedNotificationCenter.h"
#include "platform/desktop/ui/Workspace.h"
#include "shell/ui/CompanionLoginItem.h"
#include "shell/ui/EntryPoints.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

using ApplicationService::Outcome;

// Takes what would be opened while it lives, so tests see it and nothing starts.
struct OpenedURLs {
    OpenedURLs()
    {
        Workspace::setOpener([this](const std::filesystem::path& file) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString());
        });
    }
    ~OpenedURLs() { Workspace::setOpener(nullptr); }
    std::vector<std::string> urls;
};

class ApplicationServiceTest : public test::WidgetsTest {
  protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    }
    void TearDown() override
    {
        for (const char* name : {"first", "second"})
            QDBusConnection::disconnectFromBus(name);
    }

    // Every instance is a connection of its own, as separate processes would be.
    static QDBusConnection instance(const char* name)
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
};

TEST_F(ApplicationServiceTest, ALaterInstanceHandsItsArgumentsToTheFirst)
{
    EntryPoints first;
    std::vector<QueryURLRequest> searches;
    int activations = 0;
    first.searchInQueryWindow = [&](const QueryURLRequest& request) { searches.push_back(request); };
    first.activate = [&] { ++activations; };
    ASSERT_EQ(ApplicationService::claimOrHandOver({}, first, instance("first")), Outcome::primary);

    EntryPoints second;
    second.searchInQueryWindow = [](const QueryURLRequest&) {
        ADD_FAILURE() << "the later instance searched";
    };
    EXPECT_EQ(ApplicationService::claimOrHandOver({}, second, instance("second")), Outcome::handedOver);
    EXPECT_EQ(activations, 1);

    EXPECT_EQ(ApplicationService::claimOrHandOver(
                  {"tarnivo:?q=report&location=Home", "Tarnivo:?q=ignored", "https://example.com/?q=x"},
                  second, instance("second")),
              Outcome::handedOver);
    EXPECT_EQ(searches, (std::vector<QueryURLRequest>{{"report", "Home"}}));
    EXPECT_EQ(activations, 2);

    // Files open with their applications in the first instance, in order; other URLs do not open.
    OpenedURLs opened;
    EXPECT_EQ(
        ApplicationService::claimOrHandOver({"/tmp/b.txt", "https://example.com/", "file:///tmp/a%20b.txt"},
                                            second, instance("second")),
        Outcome::handedOver);
    EXPECT_EQ(opened.urls, (std::vector<std::string>{"file:///tmp/b.txt", "file:///tmp/a%20b.txt"}));
    EXPECT_TRUE(searches.size() == 1);
}

TEST_F(ApplicationServiceTest, WithoutAFileManagerTheFolderOpens)
{
    // Only on a private bus without one, so that no real file manager window opens.
    QDBusMessage activatable = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                              "org.freedesktop.DBus", "ListActivatableNames");
    const auto names = QDBusConnection::sessionBus().call(activatable).arguments().value(0).toStringList();
    if (names.contains("org.freedesktop.FileManager1") ||
        QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1"))
        GTEST_SKIP() << "the session has a file manager";
    OpenedURLs opened;
    Workspace::activateFileViewerSelecting({"/tmp/logs/Today's Log.txt", "/tmp/logs/Previous Log.txt"});
    runUntil([&] { return !opened.urls.empty(); });
    EXPECT_EQ(opened.urls, std::vector<std::string>{"file:///tmp/logs"});
}

TEST_F(ApplicationServiceTest, WithoutAnOwnerThatAnswersTheLaterInstanceFails)
{
    // The name is owned, but nothing serves the object.
    QDBusConnection squatter = instance("first");
    ASSERT_TRUE(squatter.registerService(ApplicationService::busName));
    EntryPoints later;
    EXPECT_EQ(ApplicationService::claimOrHandOver({"tarnivo:?q=x"}, later, instance("second")),
              Outcome::failed);
}

TEST(ApplicationServiceURIs, ArgumentsBecomeURIs)
{
    EXPECT_EQ(
        ApplicationService::handOverURIs({"tarnivo:?q=a%20b", "file:///tmp/x.txt", "https://example.com/",
                                          "notes/My File.txt", "/abs/../b", "a b:c", ":x"},
                                         "/home/u"),
        (std::vector<std::string>{"tarnivo:?q=a%20b", "file:///tmp/x.txt", "https://example.com/",
                                  "file:///home/u/notes/My%20File.txt", "file:///b", "file:///home/u/a%20b:c",
                                  "file:///home/u/:x"}));
}

TEST_F(ApplicationServiceTest, DistributedNotificationsReachObserversByName)
{
    DistributedNotificationCenter sender(instance("first"));
    DistributedNotificationCenter receiver(instance("second"));
    int preferences = 0, window = 0;
    ASSERT_TRUE(receiver.addObserver("com.vantrelle.FindPreferencesChanged", [&] { ++preferences; }));
    ASSERT_TRUE(receiver.addObserver("com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen", [&] { ++window; }));
    ASSERT_TRUE(sender.post("com.vantrelle.FindPreferencesChanged"));
    ASSERT_TRUE(sender.post("com.vantrelle.FindPreferencesChanged"));
    ASSERT_TRUE(sender.post("com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen"));
    runUntil([&] { return window == 1; });
    EXPECT_EQ(preferences, 2);

    // The settings pane's call reaches the companion once per call.
    CompanionLoginItem::tellHotKeyStatusMenuSupportAppPrefsChanged();
    runUntil([&] { return preferences == 3; });
    EXPECT_EQ(window, 1);
}

} // namespace
} // namespace tarnivo


#include "shell/ui/ApplicationService.h"

#include <fstream>

#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>

#include "core/ui/DistributedNotificationCenter.h"
#include "platform/desktop/ui/Workspace.h"
#include "shell/ui/CompanionLoginItem.h"
#include "shell/ui/EntryPoints.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

using ApplicationService::Outcome;
using ApplicationService::Request;
using Service = ApplicationService::Request::Service;

// The request of a command line that parses.
Request request(const std::vector<std::string>& arguments)
{
    auto parsed = ApplicationService::parseArguments(arguments);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed ? *parsed : Request();
}

// What the services of one instance were asked, in order.
struct ServiceCalls {
    explicit ServiceCalls(EntryPoints& entryPoints)
    {
        entryPoints.showAdvancedInfo = [this](const std::string& path) { calls.push_back("info " + path); };
        entryPoints.searchUsingText = [this](const std::string& text) { calls.push_back("text " + text); };
        entryPoints.searchInside = [this](const std::vector<std::string>& folders) {
            std::string call = "inside";
            for (const auto& folder : folders)
                call += " " + folder;
            calls.push_back(call);
        };
    }
    std::vector<std::string> calls;
};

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
    ASSERT_EQ(ApplicationService::claimOrHandOver(request({}), first, instance("first")), Outcome::primary);

    EntryPoints second;
    second.searchInQueryWindow = [](const QueryURLRequest&) {
        ADD_FAILURE() << "the later instance searched";
    };
    EXPECT_EQ(ApplicationService::claimOrHandOver(request({}), second, instance("second")), Outcome::handedOver);
    EXPECT_EQ(activations, 1);

    EXPECT_EQ(ApplicationService::claimOrHandOver(request({"tarnivo:?q=report&location=Home", "Tarnivo:?q=ignored"}),
                                                  second, instance("second")),
              Outcome::handedOver);
    EXPECT_EQ(searches, (std::vector<QueryURLRequest>{{"report", "Home"}}));
    EXPECT_EQ(activations, 2);

    // Files open with their applications in the first instance, in order; other URLs do not open.
    OpenedURLs opened;
    EXPECT_EQ(ApplicationService::claimOrHandOver(
                  {Service::open, {"file:///tmp/b.txt", "https://example.com/", "file:///tmp/a%20b.txt"}}, second,
                  instance("second")),
              Outcome::handedOver);
    EXPECT_EQ(opened.urls, (std::vector<std::string>{"file:///tmp/b.txt", "file:///tmp/a%20b.txt"}));
    EXPECT_TRUE(searches.size() == 1);

    // The services run in the first instance, paths in the order given; a relative path names nothing there.
    ServiceCalls services(first);
    ServiceCalls unused(second);
    for (const Request& handed : {Request{Service::showAdvancedInfo, {"/tmp/b.txt", "a.txt", "/tmp/a.txt"}},
                                  Request{Service::searchUsingText, {"two words"}},
                                  Request{Service::searchInside, {"/tmp/Docs", "/srv"}},
                                  Request{Service::showAdvancedInfo, {}}})
        EXPECT_EQ(ApplicationService::claimOrHandOver(handed, second, instance("second")), Outcome::handedOver);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"info /tmp/b.txt", "info /tmp/a.txt", "text two words",
                                                        "inside /tmp/Docs /srv"}));
    EXPECT_TRUE(unused.calls.empty());
    EXPECT_EQ(activations, 3) << "only the open request activates";

    // The first instance takes its own command line the same way.
    ApplicationService::openInThisInstance({Service::searchUsingText, {"mine"}}, first);
    EXPECT_EQ(services.calls.back(), "text mine");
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
    EXPECT_EQ(ApplicationService::claimOrHandOver(request({"tarnivo:?q=x"}), later, instance("second")),
              Outcome::failed);
}

TEST(ApplicationServiceURIs, ArgumentsBecomeURIs)
{
    test::TempFolder folder;
    // Files named like links: the file wins.
    for (const char* name : {"notes:2024.txt", "tarnivo:?q=x"})
        std::ofstream(folder.path / name) << "x";
    const std::string home = QUrl::fromLocalFile(QString::fromStdString(folder.path.string())).toString().toStdString();
    EXPECT_EQ(ApplicationService::handOverURIs({"tarnivo:?q=a%20b", "file:///tmp/x.txt", "FILE:///tmp/y.txt",
                                                "notes/My File.txt", "/abs/../b", "a b:c", ":x", "notes:2024.txt",
                                                "tarnivo:?q=x", "https://example.com/", "mailto:a@b"},
                                               folder.path),
              (std::vector<std::string>{"tarnivo:?q=a%20b", "file:///tmp/x.txt", "FILE:///tmp/y.txt",
                                        home + "/notes/My%20File.txt", "file:///b", home + "/a%20b:c",
                                        home + "/:x", home + "/notes:2024.txt", home + "/tarnivo:%3Fq=x",
                                        home + "/https:/example.com/", home + "/mailto:a@b"}));
}

TEST(ApplicationServiceArguments, OptionsNameTheServicesAndAnythingElseOpens)
{
    const auto selection = [](std::optional<std::string> text) {
        return [text] { return text; };
    };
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> selected;
        std::optional<Request> request;
        std::string error;
    } cases[] = {
        {{"--advanced-info", "b.txt", "/x/a.txt", "../c"}, {},
         Request{Service::showAdvancedInfo, {"/home/u/b.txt", "/x/a.txt", "/home/c"}}},
        {{"--search-inside", "Docs", "/srv/"}, {}, Request{Service::searchInside, {"/home/u/Docs", "/srv/"}}},
        {{"--search-text", "two", "words"}, "ignored", Request{Service::searchUsingText, {"two words"}}},
        {{"--search-text"}, "selected words", Request{Service::searchUsingText, {"selected words"}}},
        {{"--search-text"}, "", Request{Service::searchUsingText, {""}}},
        {{"--search-text"}, std::nullopt, std::nullopt, "no text is selected"},
        {{"--advanced-info"}, {}, std::nullopt, "--advanced-info needs a file"},
        {{"--search-inside"}, {}, std::nullopt, "--search-inside needs a folder"},
        {{"tarnivo:?q=x", "a.txt", "--search-text"}, {},
         Request{Service::open, {"tarnivo:?q=x", "file:///home/u/a.txt", "file:///home/u/--search-text"}}},
        {{}, {}, Request{Service::open, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
        const auto parsed = ApplicationService::parseArguments(c.arguments, "/home/u", selection(c.selected));
        ASSERT_EQ(parsed.ok(), c.request.has_value());
        if (c.request)
            EXPECT_EQ(*parsed, *c.request);
        else
            EXPECT_EQ(parsed.error(), c.error);
    }
}

struct SelectedTextTest : test::WidgetsTest {};

TEST_F(SelectedTextTest, IsThePrimarySelectionElseTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->clear(QClipboard::Selection);
    EXPECT_EQ(ApplicationService::selectedText(), std::nullopt);
    clipboard->setText("copied", QClipboard::Clipboard);
    EXPECT_EQ(ApplicationService::selectedText(), "copied");
    if (clipboard->supportsSelection()) {
        clipboard->setText("selected", QClipboard::Selection);
        EXPECT_EQ(ApplicationService::selectedText(), "selected");
    }
    clipboard->clear(QClipboard::Clipboard);
    clipboard->clear(QClipboard::Selection);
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


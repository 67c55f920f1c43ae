/*
 * Tests how one running instance serves the others: command lines are parsed into requests, and
 * the instance that owns the bus name takes over the requests of later ones. Separate named
 * connections to the session bus stand for separate processes, though all of them live in this
 * process and share its event loop. Hand-overs are answered before they are served, so tests run
 * the loop until the expected effects appear. Argument parsing, URI conversion and the selected
 * text are tested without the bus, and the notification center with two connections of its own.
 */
#include "shell/ui/ApplicationService.h"

#include <fstream>

#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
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
    // A line that does not parse, or that asks only for information such as the usage, gives an
    // empty open request instead of a bad access.
    auto parsed = ApplicationService::parseArguments(arguments);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    const auto* request = parsed ? std::get_if<Request>(&*parsed) : nullptr;
    return request ? *request : Request();
}

// What the services of one instance were asked, in order.
struct ServiceCalls {
    // The handlers capture this object, so it must stay in place for as long as the entry points
    // can be called.
    explicit ServiceCalls(EntryPoints& entryPoints)
    {
        entryPoints.showAdvancedInfo = [this](const std::string& path) { calls.push_back("info " + path); };
        entryPoints.searchUsingText = [this](const std::string& text) { calls.push_back("text " + text); };
        // Folders come in a single call, whereas showAdvancedInfo is called once for each path.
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
            // Fully encoded, so a name with a space is recorded as a%20b.txt and can be compared
            // with the URL that was sent.
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString());
        });
    }
    // The opener refers to this object and must be removed before it goes.
    ~OpenedURLs() { Workspace::setOpener(nullptr); }
    std::vector<std::string> urls;
};

class ApplicationServiceTest : public test::WidgetsTest {
  protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, which could not work without a bus.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    }
    void TearDown() override
    {
        // Qt keeps a named connection until it is disconnected. Closing both also releases the bus
        // names they own, so the next test can claim them anew.
        for (const char* name : {"first", "second"})
            QDBusConnection::disconnectFromBus(name);
    }

    // Every instance is a connection of its own, as separate processes would be.
    static QDBusConnection instance(const char* name)
    {
        // Asking again for a name that is already connected gives the same connection, so repeated
        // calls with "second" act as one process.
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
    // Claiming the name does not run the request: activations stays 0 until the first hand-over
    // arrives.
    ASSERT_EQ(ApplicationService::claimOrHandOver(request({}), first, instance("first")).outcome, Outcome::primary);

    EntryPoints second;
    second.searchInQueryWindow = [](const QueryURLRequest&) {
        ADD_FAILURE() << "the later instance searched";
    };
    // Even an empty request is handed over; its effect is to activate the first instance.
    EXPECT_EQ(ApplicationService::claimOrHandOver(request({}), second, instance("second")).outcome, Outcome::handedOver);
    runUntil([&] { return activations == 1; });

    EXPECT_EQ(ApplicationService::claimOrHandOver(request({"tarnivo:?q=report&location=Home", "Tarnivo:?q=ignored"}),
                                                  second, instance("second"))
                  .outcome,
              Outcome::handedOver);
    runUntil([&] { return !searches.empty(); });
    // The link whose scheme is written with a capital starts no search.
    EXPECT_EQ(searches, (std::vector<QueryURLRequest>{{"report", "Home"}}));
    EXPECT_EQ(activations, 2);

    // Files open with their applications in the first instance, in order; other URLs do not open.
    OpenedURLs opened;
    // Built by hand because parseArguments refuses a web link. This way the first instance's own
    // handling is tested, which passes over the link and still opens the file after it.
    EXPECT_EQ(ApplicationService::claimOrHandOver(
                  {Service::open, {"file:///tmp/b.txt", "https://example.com/", "file:///tmp/a%20b.txt"}}, second,
                  instance("second"))
                  .outcome,
              Outcome::handedOver);
    // The opener runs when the loop serves the request, in the order the files were given.
    runUntil([&] { return opened.urls.size() == 2; });
    EXPECT_EQ(opened.urls, (std::vector<std::string>{"file:///tmp/b.txt", "file:///tmp/a%20b.txt"}));
    EXPECT_TRUE(searches.size() == 1);

    // The services run in the first instance, paths in the order given.
    ServiceCalls services(first);
    // Records on the later instance's side, to show that none of its own handlers ran.
    ServiceCalls unused(second);
    for (const Request& handed : {Request{Service::showAdvancedInfo, {"/tmp/b.txt", "/tmp/a.txt"}},
                                  Request{Service::searchUsingText, {"two words"}},
                                  Request{Service::searchInside, {"/tmp", "/"}},
                                  Request{Service::showAdvancedInfo, {}}})
        EXPECT_EQ(ApplicationService::claimOrHandOver(handed, second, instance("second")).outcome, Outcome::handedOver);
    // Two paths, one text, one set of folders and an empty list give 2 + 1 + 1 + 0 = 4 calls.
    runUntil([&] { return services.calls.size() == 4; });
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"info /tmp/b.txt", "info /tmp/a.txt", "text two words", "inside /tmp /"}));
    EXPECT_TRUE(unused.calls.empty());
    // The three are the empty request, the links and the files; the service requests add none.
    EXPECT_EQ(activations, 3) << "only the open request activates";

    // The first instance takes its own command line the same way.
    EXPECT_EQ(ApplicationService::openInThisInstance({Service::searchUsingText, {"mine"}}, first), "");
    runUntil([&] { return services.calls.size() == 5; });
    EXPECT_EQ(services.calls.back(), "text mine");
}

// Any of the user's programs may call: one call asks at most for what a user selects at once, is
// answered before it is served, says in its answer what it refused and why, and is served a window a
// turn of the loop, so that the next call is answered meanwhile.
TEST_F(ApplicationServiceTest, ACallIsBoundedAnsweredAtOnceAndSaysWhatItRefused)
{
    EntryPoints first;
    ServiceCalls services(first);
    std::vector<std::string> links;
    first.searchInQueryWindow = [&](const QueryURLRequest& request) { links.push_back(request.query); };
    int activations = 0;
    first.activate = [&] { ++activations; };
    ASSERT_EQ(ApplicationService::claimOrHandOver(request({}), first, instance("first")).outcome, Outcome::primary);
    // Used as a bare bus client, so the calls below reach the first instance without the checks a
    // later start makes on its own arguments.
    QDBusConnection caller = instance("second");

    test::TempFolder folder;
    std::ofstream(folder.path / "file.txt") << "x";
    // With a maximum of 100 this makes 1000 items, of which 900 must be refused.
    const std::size_t many = ApplicationService::maximumRequestItems + 900;
    QStringList missing, queries;
    for (std::size_t i = 0; i < many; ++i) {
        missing << QString("/nowhere/%1.txt").arg(i);
        queries << QString("tarnivo:?q=%1").arg(i);
    }
    const QString folderPath = QString::fromStdString(folder.path.string());
    // An empty lastCall means that the last call is not compared. For SearchInside two of six
    // entries are usable folders, served in one call; of the four refused, three are named and the
    // answer ends with "1 more". The text is one byte over the limit of 16 KiB and is not served
    // at all.
    const struct {
        const char* member;
        QVariantList arguments;
        std::string firstCall, lastCall; // of what is served
        std::size_t served;
        std::string refusal;
    } cases[] = {
        {"ShowAdvancedInfo", {missing}, "info /nowhere/0.txt", "info /nowhere/99.txt", 100,
         "Tarnivo takes at most 100 items at a time: the other 900 were not taken"},
        {"SearchInside",
         {QStringList{folderPath, "Docs", folderPath + "/file.txt", "/nowhere", "/", "/nowhere/either"}},
         "inside " + folder.path.string() + " /", "", 1,
         "\u201cDocs\u201d is not an absolute path; \u201c" + folder.path.string() +
             "/file.txt\u201d is not a folder; \u201c/nowhere\u201d does not exist; and 1 more refused"},
        {"SearchUsingText", {QString(int(ApplicationService::maximumItemBytes) + 1, 'x')}, "", "", 0,
         "an item of more than 16 KiB is longer than any path, link or query"},
        {"Open", {queries, QVariantMap()}, "0", "99", 100,
         "Tarnivo takes at most 100 items at a time: the other 900 were not taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        services.calls.clear();
        links.clear();
        // Open belongs to the standard desktop application interface and takes a map besides the
        // URIs; the other members are on the application's own interface.
        const auto interface = std::string_view(c.member) == "Open" ? "org.freedesktop.Application"
                                                                    : ApplicationService::servicesInterface;
        QDBusMessage call = QDBusMessage::createMethodCall(ApplicationService::busName, ApplicationService::objectPath,
                                                           interface, c.member);
        call.setArguments(c.arguments);
        // Caller and callee share this thread, so a plain blocking call would keep the callee from
        // answering. BlockWithGui runs the event loop during the wait.
        const QDBusMessage answer = caller.call(call, QDBus::BlockWithGui);
        // The answer is an error as soon as anything is refused, although the accepted items are
        // still served.
        ASSERT_EQ(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
        EXPECT_EQ(answer.errorName().toStdString(), "com.vantrelle.Tarnivo.Error.Refused");
        EXPECT_EQ(answer.errorMessage().toStdString(), c.refusal);

        // A later start's hand-over is answered, after the call's items.
        EXPECT_EQ(ApplicationService::claimOrHandOver({Service::searchUsingText, {"later"}}, first, caller).outcome,
                  Outcome::handedOver);
        // Links end up in searchInQueryWindow, everything else in the service handlers.
        const auto& served = std::string_view(c.member) == "Open" ? links : services.calls;
        const auto later = [&] { return std::find(services.calls.begin(), services.calls.end(), "text later"); };
        // The text "later" lands in services.calls too, so there one more entry is awaited: 101
        // for ShowAdvancedInfo, but 100 for Open, whose links are kept apart.
        runUntil([&] { return later() != services.calls.end() && served.size() >= c.served + (&served == &links ? 0 : 1); });
        // Taken out again so that size and last entry describe the tested call alone; for 100
        // paths the last one is /nowhere/99.txt.
        services.calls.erase(later());
        ASSERT_EQ(served.size(), c.served);
        if (c.served > 0) {
            EXPECT_EQ(served.front(), c.firstCall);
            if (!c.lastCall.empty())
                EXPECT_EQ(served.back(), c.lastCall);
        }
    }
    // One activation for the whole call, not one for each of its 100 links.
    EXPECT_EQ(activations, 1) << "the link request activates once";

    // Between two windows the loop turns: what the first window posted has run when the second comes.
    bool posted = false;
    std::vector<bool> seen;
    first.showAdvancedInfo = [&](const std::string&) {
        // Notes whether the timer posted by the previous window has run yet. If both windows came
        // in the same turn of the loop, both entries would be false.
        seen.push_back(posted);
        QTimer::singleShot(0, [&] { posted = true; });
    };
    EXPECT_EQ(ApplicationService::claimOrHandOver({Service::showAdvancedInfo, {"/tmp/a", "/tmp/b"}}, first, caller)
                  .outcome,
              Outcome::handedOver);
    runUntil([&] { return seen.size() == 2; });
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));

    // The first instance's own command line is bounded alike.
    EXPECT_EQ(ApplicationService::openInThisInstance({Service::searchInside, {"/nowhere"}}, first),
              "\u201c/nowhere\u201d does not exist");
}

TEST_F(ApplicationServiceTest, WithoutAFileManagerTheFolderOpens)
{
    // Only on a private bus without one, so that no real file manager window opens.
    QDBusMessage activatable = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                              "org.freedesktop.DBus", "ListActivatableNames");
    // A file manager the bus could start on demand counts as well as a running one. If the call
    // fails, value(0) is an invalid variant and the list is empty.
    const auto names = QDBusConnection::sessionBus().call(activatable).arguments().value(0).toStringList();
    if (names.contains("org.freedesktop.FileManager1") ||
        QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1"))
        GTEST_SKIP() << "the session has a file manager";
    OpenedURLs opened;
    // Both files lie in one folder, which must be opened once and not once for each file.
    Workspace::activateFileViewerSelecting({"/tmp/logs/Today's Log.txt", "/tmp/logs/Previous Log.txt"});
    runUntil([&] { return !opened.urls.empty(); });
    EXPECT_EQ(opened.urls, std::vector<std::string>{"file:///tmp/logs"});
}

TEST_F(ApplicationServiceTest, WithoutAnOwnerThatAnswersTheLaterInstanceFails)
{
    // The name is owned, but nothing serves the object.
    QDBusConnection squatter = instance("first");
    // Takes the name without registering an object, so the later instance can neither claim the
    // name nor get an answer to its hand-over.
    ASSERT_TRUE(squatter.registerService(ApplicationService::busName));
    EntryPoints later;
    EXPECT_EQ(ApplicationService::claimOrHandOver(request({"tarnivo:?q=x"}), later, instance("second")).outcome,
              Outcome::failed);
}

TEST(ApplicationServiceURIs, ArgumentsBecomeURIs)
{
    test::TempFolder folder;
    // Files named like links: the file wins.
    for (const char* name : {"notes:2024.txt", "tarnivo:?q=x", "https:x"})
        std::ofstream(folder.path / name) << "x";
    // The folder's own URL is the prefix for each argument that is resolved as a relative path.
    const std::string home = QUrl::fromLocalFile(QString::fromStdString(folder.path.string())).toString().toStdString();
    // An argument that names an existing file becomes a file URI, whatever it looks like.
    // Otherwise a link of the application or a file URL passes unchanged, and text without a valid
    // scheme is taken as a path even if no such file exists: a scheme cannot contain a space, be
    // empty or begin with a digit, so "a b:c", ":x" and "1x:y" are paths.
    const auto uris = ApplicationService::handOverURIs({"tarnivo:?q=a%20b", "file:///tmp/x.txt", "FILE:///tmp/y.txt",
                                                        "notes/My File.txt", "/abs/../b", "a b:c", ":x", "1x:y",
                                                        "notes:2024.txt", "tarnivo:?q=x", "https:x"},
                                                       folder.path);
    ASSERT_TRUE(uris.ok()) << uris.error();
    // The question mark of the file named like a link is encoded as %3F, so it remains part of the
    // path and does not start a query.
    EXPECT_EQ(*uris, (std::vector<std::string>{"tarnivo:?q=a%20b", "file:///tmp/x.txt", "FILE:///tmp/y.txt",
                                               home + "/notes/My%20File.txt", "file:///b", home + "/a%20b:c",
                                               home + "/:x", home + "/1x:y", home + "/notes:2024.txt",
                                               home + "/tarnivo:%3Fq=x", home + "/https:x"}));
    // A link of another scheme that names no file is neither a file nor a link of ours.
    for (const char* link : {"http://127.0.0.1:9/probe", "mailto:a@b", "notes:2025.txt"}) {
        // One refused argument fails the whole conversion, even though a.txt before it would be
        // accepted.
        const auto refused = ApplicationService::handOverURIs({"a.txt", link}, folder.path);
        ASSERT_FALSE(refused.ok()) << link;
        EXPECT_EQ(refused.error(),
                  std::string("Tarnivo opens files and \u201ctarnivo:\u201d links; \u201c") + link + "\u201d is neither");
    }
}

TEST(ApplicationServiceArguments, OptionsNameTheServicesAndAnythingElseOpens)
{
    test::TempFolder cwd;
    // The folder and the file must exist because --search-inside checks its arguments while
    // parsing; --advanced-info accepts paths that do not exist.
    std::filesystem::create_directory(cwd.path / "Docs");
    std::ofstream(cwd.path / "note.txt") << "x";
    // Service requests carry plain absolute paths, while open requests carry URIs, hence the two
    // prefixes.
    const std::string here = cwd.path.string(), url = "file://" + here;
    // Stands in for reading the selection, which counts only when --search-text has no words of
    // its own.
    const auto selection = [](std::optional<std::string> text) {
        return [text] { return text; };
    };
    using Info = ApplicationService::Information;
    // A row without an invocation expects the error instead. The rules shown: a service option has
    // to come first; "--" ends the options, so "-b.txt" after it is a file; words after
    // --search-text are joined with spaces, even "-words"; relative paths are resolved against the
    // folder passed in, with "../c" giving a sibling of it; and a selection of nothing but white
    // space counts as none.
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> selected;
        std::optional<ApplicationService::Invocation> invocation;
        std::string error;
    } cases[] = {
        {{"--advanced-info", "b.txt", "/x/a.txt", "../c"}, {},
         Request{Service::showAdvancedInfo, {here + "/b.txt", "/x/a.txt", cwd.path.parent_path().string() + "/c"}}},
        {{"--advanced-info", "--", "-b.txt", "./-c"}, {},
         Request{Service::showAdvancedInfo, {here + "/-b.txt", here + "/-c"}}},
        {{"--search-inside", "Docs", "/"}, {}, Request{Service::searchInside, {here + "/Docs", "/"}}},
        {{"--search-inside", "Docs", "/nonexistent"}, {}, std::nullopt,
         "--search-inside needs folders: \u201c/nonexistent\u201d does not exist"},
        {{"--search-inside", "note.txt"}, {}, std::nullopt,
         "--search-inside needs folders: \u201c" + here + "/note.txt\u201d is not a folder"},
        {{"--search-text", "two", "-words"}, "ignored", Request{Service::searchUsingText, {"two -words"}}},
        {{"--search-text", "--", "--help"}, {}, Request{Service::searchUsingText, {"--help"}}},
        {{"--search-text"}, "selected words", Request{Service::searchUsingText, {"selected words"}}},
        {{"--search-text"}, "", std::nullopt, "no text is selected"},
        {{"--search-text"}, " \n", std::nullopt, "no text is selected"},
        {{"--search-text"}, std::nullopt, std::nullopt, "no text is selected"},
        {{"--advanced-info"}, {}, std::nullopt, "--advanced-info needs a file"},
        {{"--search-inside"}, {}, std::nullopt, "--search-inside needs a folder"},
        {{"--help", "x"}, {}, Info::help},
        {{"-h"}, {}, Info::help},
        {{"--version"}, {}, Info::version},
        {{"--bogus"}, {}, std::nullopt,
         "unknown option \u201c--bogus\u201d (\u201ctarnivo --help\u201d shows the usage; a file whose name begins "
         "with \u201c-\u201d follows \u201c--\u201d or is written ./--bogus)"},
        {{"--advanced-info", "a.txt", "-x"}, {}, std::nullopt,
         "unknown option \u201c-x\u201d (\u201ctarnivo --help\u201d shows the usage; a file whose name begins "
         "with \u201c-\u201d follows \u201c--\u201d or is written ./-x)"},
        {{"tarnivo:?q=x", "a.txt", "--search-text"}, {}, std::nullopt,
         "\u201c--search-text\u201d comes first, before any other argument"},
        {{"tarnivo:?q=x", "--", "--help", "-"}, {},
         Request{Service::open, {"tarnivo:?q=x", url + "/--help", url + "/-"}}},
        {{"./--version", "-"}, {}, Request{Service::open, {url + "/--version", url + "/-"}}},
        {{"http://127.0.0.1:9/probe"}, {}, std::nullopt,
         "Tarnivo opens files and \u201ctarnivo:\u201d links; \u201chttp://127.0.0.1:9/probe\u201d is neither"},
        {{}, {}, Request{Service::open, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front() + " " + c.error);
        const auto parsed = ApplicationService::parseArguments(c.arguments, cwd.path, selection(c.selected));
        // Has to stop the test on a mismatch, because the lines below read either the value or the
        // error, and just one of them is there.
        ASSERT_EQ(parsed.ok(), c.invocation.has_value()) << (parsed.ok() ? std::string() : parsed.error());
        if (c.invocation)
            EXPECT_EQ(*parsed, *c.invocation);
        else
            EXPECT_EQ(parsed.error(), c.error);
    }
    // The usage names every form.
    for (const char* form : {"tarnivo [--] [LINK-OR-FILE", "tarnivo --advanced-info [--] FILE",
                             "tarnivo --search-text [TEXT", "tarnivo --search-inside [--] FOLDER", "tarnivo --help",
                             "tarnivo --version"})
        EXPECT_NE(ApplicationService::usage().find(form), std::string::npos) << form;
}

// Separate from the bus fixture, so these tests also run in a session without a bus.
struct SelectedTextTest : test::WidgetsTest {};

TEST_F(SelectedTextTest, IsThePrimarySelectionElseTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Both are cleared first, as text left there from before would be returned instead of nothing.
    clipboard->clear(QClipboard::Clipboard);
    clipboard->clear(QClipboard::Selection);
    EXPECT_EQ(ApplicationService::selectedText(), std::nullopt);
    clipboard->setText("copied", QClipboard::Clipboard);
    EXPECT_EQ(ApplicationService::selectedText(), "copied");
    // Not every platform has a primary selection. Where there is one it wins, although the
    // clipboard still holds "copied".
    if (clipboard->supportsSelection()) {
        clipboard->setText("selected", QClipboard::Selection);
        EXPECT_EQ(ApplicationService::selectedText(), "selected");
    }
    // The clipboard belongs to the whole application, so the text is not left behind for later
    // tests.
    clipboard->clear(QClipboard::Clipboard);
    clipboard->clear(QClipboard::Selection);
}

TEST_F(ApplicationServiceTest, DistributedNotificationsReachObserversByName)
{
    // Sender and receiver each get a connection of their own, so the notifications really travel
    // over the bus.
    DistributedNotificationCenter sender(instance("first"));
    DistributedNotificationCenter receiver(instance("second"));
    int preferences = 0, window = 0;
    ASSERT_TRUE(receiver.addObserver("com.vantrelle.FindPreferencesChanged", [&] { ++preferences; }));
    ASSERT_TRUE(receiver.addObserver("com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen", [&] { ++window; }));
    ASSERT_TRUE(sender.post("com.vantrelle.FindPreferencesChanged"));
    ASSERT_TRUE(sender.post("com.vantrelle.FindPreferencesChanged"));
    // Posted last on purpose. The bus keeps the order of one sender's messages, so once this one
    // has arrived, both earlier ones have too and the count of 2 is final.
    ASSERT_TRUE(sender.post("com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen"));
    runUntil([&] { return window == 1; });
    EXPECT_EQ(preferences, 2);

    // The settings pane's call reaches the companion once per call.
    CompanionLoginItem::tellHotKeyStatusMenuSupportAppPrefsChanged();
    // The call adds one to the 2 notifications already counted, and the observer of the other name
    // must stay at 1.
    runUntil([&] { return preferences == 3; });
    EXPECT_EQ(window, 1);
}

} // namespace
} // namespace tarnivo


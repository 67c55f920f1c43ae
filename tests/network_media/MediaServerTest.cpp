/*
 * Drives a whole media server through its switch, its active hours and its replies to players. The
 * fixture gives each server loopback addresses, private settings and a clock the test moves, then
 * shuts it down and drains the main queue. Most tests hand requests straight to the server and
 * compare the reply as text; the last two go over real sockets, one of them with an outside UPnP
 * client. A server has to be switched on, and its address known, before a Browse yields a listing.
 */
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include "network/media/MediaServer.h"
#include "network/media/XMLUnpacker.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/network_media/HTTPServerTestSupport.h"
#include "tests/network_media/MediaCatalogTestSupport.h"
#include "tests/platform_net/LoopbackSockets.h"

namespace tarnivo {
namespace {

using Kind = HTTPServerStatusStatistics::EventStatusType::Kind;

// Keeps the kind of each event in order of arrival, so a test can check both the sequence and that
// no event came twice.
struct RecordingStatus : MediaServerDelegate {
    void showStatistics(const HTTPServerStatusStatistics& stats) override
    {
        kinds.push_back(stats.lastEvent.kind);
    }
    std::vector<Kind> kinds;
};

// Today at the given local time, in seconds since 1970.
double todayAt(Clock::Date now, int hour, int minute)
{
    // Only the time of day is replaced, so the date stays that of the test clock in the local time
    // zone.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // A negative value lets mktime work out whether summer time applies; a fixed 0 or 1 could
    // shift the result by an hour.
    local.tm_isdst = -1;
    return static_cast<double>(std::mktime(&local));
}

// Turns the result of todayAt back into a clock date; a fraction of a second is dropped.
Clock::Date dateOf(double seconds)
{
    return std::chrono::system_clock::from_time_t(static_cast<std::time_t>(seconds));
}

// The body of a serialised reply.
std::string bodyOf(const std::string& reply)
{
    // The first blank line ends the headers, and its four characters are skipped. A reply without
    // one gives an empty body.
    const auto end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

// Undoes one level of escaping. The ampersand comes last in the list: if it came first, "&amp;lt;"
// would turn into "&lt;" and then into "<", two levels at once.
std::string unescaped(std::string text)
{
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"&lt;", "<"},
                                                                                   {"&gt;", ">"},
                                                                                   {"&quot;", "\""},
                                                                                   {"&#x27;", "'"},
                                                                                   {"&#40;", "("},
                                                                                   {"&#41;", ")"},
                                                                                   {"&amp;", "&"}}) {
        // The search goes on behind the inserted text, so "&amp;amp;" becomes "&amp;" and is not
        // reduced again.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

// The count is passed as a whole element, so a test can also send it empty or with text that is
// not a number.
std::string browseBody(const std::string& id, const std::string& count = "<RequestedCount>0</RequestedCount>")
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>" +
           id +
           "</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
           "<StartingIndex>0</StartingIndex>" +
           count + "<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
}

// The server is declared last and so destroyed first, while the settings, clock and socket it was
// given still exist. The destructor stops it and runs the queued work before any member goes.
struct MediaServerFixture : ::testing::Test {
    test::ScopedRunLoop run;
    test::TempFolder folder;
    DefaultsStore defaults{""};
    test::LoopbackDatagrams group;
    std::shared_ptr<RecordingStatus> status = std::make_shared<RecordingStatus>();
    std::shared_ptr<MediaServer> server;

    MediaServerFixture() { server = make(); }
    ~MediaServerFixture() override
    {
        server->shutdown();
        run.loop->runUntilIdle();
    }
    // Also called by tests for a second server. Such a server shares the settings, clock and
    // status recorder with the first, which is how a restart is imitated.
    std::shared_ptr<MediaServer> make()
    {
        MediaServer::Services services;
        services.defaults = &defaults;
        services.clock = run.clock;
        services.http.clock = run.clock;
        services.http.listenAddress = "127.0.0.1";
        // Stands in for the system's sleep lock: the server gets something to hold, and the
        // computer is not touched.
        services.http.preventSleep = [] { return std::make_shared<int>(0); };
        services.http.localInterface = [] {
            NetworkInterface chosen;
            chosen.numericHostName = "127.0.0.1";
            return std::optional(chosen);
        };
        // Discovery is pointed at the fixture's own loopback socket, so a test run does not
        // announce a server to the local network.
        services.ssdp = SSDP::Environment{"127.0.0.1", group.port, 0};
        services.sources.clock = run.clock;
        auto made = MediaServer::make(services);
        made->setDelegate(status);
        return made;
    }
    // Waits, up to the safety limit, for the condition, pumping the main queue meanwhile.
    bool eventually(const std::function<bool()>& done)
    {
        // Measured in real time, not on the test clock: sockets and threads move on by themselves,
        // while the test clock moves only when told to.
        const auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit;
        while (std::chrono::steady_clock::now() < giveUp) {
            // The queue is pumped before the condition is looked at, since the work that makes it
            // true may be waiting there.
            run.loop->runUntilIdle();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void switchOn()
    {
        // The setting has to come first, because startup() does nothing while the server is
        // switched off.
        defaults.set(MediaServer::enabledKey, true);
        server->startup();
        // The environment appears only some time after startup() returns, and Browse replies need
        // its host and port for their addresses.
        ASSERT_TRUE(eventually([&] { return server->currentEnvironment().has_value(); }));
    }
    // Calls the server directly, without a socket, and boils the response down to one string:
    // "file:" and the path for a file, "nothing" for an empty response, otherwise the full reply
    // with its headers.
    std::string answer(const std::string& method, const std::string& path,
                       std::map<std::string, std::string> headers = {},
                       std::optional<std::string> body = std::nullopt)
    {
        const auto response =
            server->request(QVHTTPMessage(0, std::move(headers), std::move(body), method, path));
        if (response.kind == HTTPResponse::Kind::file)
            return "file:" + response.file.string();
        if (response.kind == HTTPResponse::Kind::empty)
            return "nothing";
        return response.data;
    }
    std::string browse(const std::string& id, const std::string& count = "<RequestedCount>0</RequestedCount>")
    {
        // The path plays no part here: the SOAPACTION header alone selects the Browse.
        return answer("POST", "/any",
                      {{"SOAPACTION", "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\""}},
                      browseBody(id, count));
    }
    // The DIDL-Lite of a Browse reply, unescaped once as a player's XML reader does, and its NumberReturned.
    std::pair<std::string, std::string> browsed(const std::string& id)
    {
        const auto body = bodyOf(browse(id));
        const auto between = [&](const std::string& element) {
            const auto start = body.find("<" + element + ">");
            const auto end = body.find("</" + element + ">");
            if (start == std::string::npos || end == std::string::npos)
                return std::string();
            // The 2 stands for the angle brackets of the opening tag. For "<Result>abc</Result>"
            // the text starts at 8, the closing tag at 11, and 11 - 0 - 6 - 2 leaves 3 characters.
            return body.substr(start + element.size() + 2, end - start - element.size() - 2);
        };
        return {unescaped(between("Result")), between("NumberReturned")};
    }
};

TEST_F(MediaServerFixture, TheIdentityIsStoredOnceAndKept)
{
    const auto uuid = defaults.string(MediaServer::uuidKey);
    ASSERT_TRUE(uuid);
    // 32 hexadecimal digits and four hyphens. The digits must be upper case, which the search for
    // small letters below confirms.
    EXPECT_EQ(uuid->size(), 36u);
    EXPECT_EQ(*uuid, server->serverUUID());
    EXPECT_EQ(uuid->find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(defaults.string(MediaServer::nameKey), "Tarnivo Media Server");
    defaults.set(MediaServer::nameKey, "Den");
    // The second server finds both values in the shared settings: it must keep the stored id and
    // must not write the default name over "Den".
    const auto again = make();
    EXPECT_EQ(again->serverUUID(), *uuid);
    EXPECT_EQ(again->serverName(), "Den");
}

TEST_F(MediaServerFixture, TheSwitchStartsAndStopsOnce)
{
    // The setting is still absent here, and that counts as switched off.
    server->startup();
    EXPECT_FALSE(server->isRunning());
    switchOn();
    server->startup();
    EXPECT_TRUE(server->isRunning());
    EXPECT_TRUE(server->httpServer()->port());
    server->shutdown();
    server->shutdown();
    EXPECT_FALSE(server->isRunning());
    EXPECT_FALSE(server->httpServer()->port());
    // One event each way, although startup() ran again while the server was on and shutdown() ran
    // twice.
    EXPECT_EQ(status->kinds, (std::vector<Kind>{Kind::on, Kind::off}));
}

// The pane tells where players reach the server, or why they cannot.
TEST_F(MediaServerFixture, TheStatusSaysWherePlayersReachTheServer)
{
    HTTPServerStatusStatistics stats;
    EXPECT_EQ(server->statusText(stats), "Off");
    switchOn();
    stats.lastEvent.kind = Kind::on;
    EXPECT_EQ(server->statusText(stats),
              "On at http://127.0.0.1:" + std::to_string(*server->httpServer()->port()));

    // From here the static overload is used, which takes the address as an argument, so these
    // texts need no particular network.
    const MediaServerEnvironment at{"192.168.1.20", 52100};
    stats.lastEvent.kind = Kind::streaming;
    stats.lastEvent.file = "/media/Film.mp4";
    // Only the last part of the path is shown, in curly quotes.
    EXPECT_EQ(MediaServer::statusText(stats, at, true),
              "Streaming \u201cFilm.mp4\u201d at http://192.168.1.20:52100");
    stats.lastEvent.kind = Kind::browsing;
    // With the flag set, a missing address is explained after the activity. With it cleared, as in
    // the next check, the text is the plain state.
    EXPECT_EQ(
        MediaServer::statusText(stats, std::nullopt, true),
        "A player is browsing, but players cannot reach it: this computer has no network address (IPv4) "
        "besides its own loopback");
    stats.lastEvent.kind = Kind::on;
    EXPECT_EQ(MediaServer::statusText(stats, std::nullopt, false), "On");
    stats.lastEvent.kind = Kind::error;
    stats.lastEvent.error = Error{"HTTPServer", 1, "The send failed."};
    // An error replaces the rest of the text, even though an address is known.
    EXPECT_EQ(MediaServer::statusText(stats, at, true), "Error: The send failed.");
}

TEST_F(MediaServerFixture, ActiveHoursTurnTheServerOnAndOff)
{
    const auto now = run.clock->now();
    // The clock is set before startup(), which looks at the hours at once: at 07:59 it must report
    // waiting and not start.
    run.clock->setNow(dateOf(todayAt(now, 7, 59)));
    defaults.set(MediaServer::enabledKey, true);
    defaults.set(MediaServer::activeCheckOnKey, true);
    defaults.set(MediaServer::activeStartKey, todayAt(now, 8, 0));
    defaults.set(MediaServer::activeEndKey, todayAt(now, 23, 0));
    server->startup();
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(status->kinds, (std::vector<Kind>{Kind::waitingForTime}));

    run.clock->advance(60.0); // 08:00, the next re-check
    run.loop->runUntilIdle();
    EXPECT_TRUE(server->isRunning());
    // 15 hours after 08:00 is exactly 23:00, and the server is already off then, so the end time
    // itself lies outside the window.
    run.clock->advance(15.0 * 3600); // 23:00
    run.loop->runUntilIdle();
    EXPECT_FALSE(server->isRunning());

    // Without an end time nothing changes, and the re-checks go on.
    defaults.removeObject(MediaServer::activeEndKey);
    // Noon lies well inside the old window, so only the missing end time keeps the server off.
    run.clock->setNow(dateOf(todayAt(now, 12, 0)));
    run.clock->advance(30.0);
    run.loop->runUntilIdle();
    EXPECT_FALSE(server->isRunning());
    // No startup() is called here. The server can come on only through a re-check, which proves
    // that the chain survived the missing end time.
    defaults.set(MediaServer::activeEndKey, todayAt(now, 23, 0));
    run.clock->advance(30.0);
    run.loop->runUntilIdle();
    EXPECT_TRUE(server->isRunning());

    // A window that would run past midnight is empty.
    defaults.set(MediaServer::activeStartKey, todayAt(now, 11, 0));
    // It is shortly after noon: later than the 11:00 start, but also later than the 06:00 end, so
    // the running server goes off.
    defaults.set(MediaServer::activeEndKey, todayAt(now, 6, 0));
    run.clock->advance(30.0);
    run.loop->runUntilIdle();
    EXPECT_FALSE(server->isRunning());

    // Switched off: the chain of re-checks ends.
    defaults.set(MediaServer::enabledKey, false);
    run.clock->advance(30.0);
    run.loop->runUntilIdle();
    // The switch and a fitting window are both back, yet nothing happens in 300 seconds: once the
    // chain has ended, restoring the settings does not revive it.
    defaults.set(MediaServer::enabledKey, true);
    defaults.set(MediaServer::activeEndKey, todayAt(now, 23, 0));
    run.clock->advance(300.0);
    run.loop->runUntilIdle();
    EXPECT_FALSE(server->isRunning());
}

TEST_F(MediaServerFixture, BrowseListsTheRootAndAFolderWhole)
{
    const auto source = folder.path / "Tom & Jerry (1940)";
    // Twenty files, well above the count of 5 asked for later, so a shortened list would show.
    for (int i = 0; i < 20; ++i)
        test::touch(source / ("clip" + std::to_string(i) + ".mp4"), 10);
    test::touch(folder.path / "Movies" / "a.mp4");
    server->mediaSourcesManager()->add({source, folder.path / "Movies"});
    switchOn();

    // Before its address is known the server answers a Browse with an empty body.
    EXPECT_TRUE(
        bodyOf(make()
                   ->request(QVHTTPMessage(
                       0, {{"SOAPACTION", "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\""}},
                       browseBody("0"), "POST", "/"))
                   .data)
            .empty());

    const auto raw = bodyOf(browse("0"));
    // The title is escaped twice, once inside the DIDL-Lite and once more when that is put into
    // the reply as text: & becomes &amp; and then &amp;amp;.
    EXPECT_NE(raw.find("Tom &amp;amp; Jerry &amp;#40;1940&amp;#41;"), std::string::npos);
    const auto rootReply = browsed("0");
    const std::string& root = rootReply.first;
    // Three views and the two added folders.
    EXPECT_EQ(rootReply.second, "5");
    const auto at = [&](const std::string& text) { return root.find("<dc:title>" + text + "</dc:title>"); };
    // The titles of the views begin with a blank, which sorts before letters and keeps them above
    // the folders.
    EXPECT_LT(at(" Index"), at(" Recent"));
    EXPECT_LT(at(" Recent"), at(" Series"));
    EXPECT_LT(at(" Series"), at("Movies"));
    EXPECT_LT(at("Movies"), at("Tom &amp; Jerry &#40;1940&#41;"));
    EXPECT_NE(root.find("childCount=\"20\""), std::string::npos);

    const auto id = server->mediaSourcesManager()->urlToID(source);
    // The count is accepted but does not cut the list: 5 are asked for and all 20 come back.
    const auto reply = bodyOf(browse(id, "<RequestedCount>5</RequestedCount>"));
    EXPECT_NE(reply.find("<NumberReturned>20</NumberReturned>"), std::string::npos);
    EXPECT_NE(reply.find("<TotalMatches>20</TotalMatches>"), std::string::npos);
    EXPECT_NE(reply.find("<UpdateID>1</UpdateID>"), std::string::npos);
    EXPECT_EQ(browsed(id).second, "20");

    // Browsing the id of a file yields the file itself as a single item, under a fixed parent id.
    const auto file = server->mediaSourcesManager()->urlToID(source / "clip3.mp4");
    const auto [single, one] = browsed(file);
    EXPECT_EQ(one, "1");
    EXPECT_NE(single.find("parentID=\"dummy\""), std::string::npos);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(*server->httpServer()->port()) + "/file/" + file + "/";
    EXPECT_NE(single.find(">" + url + "</res>"), std::string::npos);
    // An unknown id gives an empty list, not an error.
    EXPECT_EQ(browsed("i999").second, "0");

    // An id outlives the removal of its folder, but what lies there is no longer listed or served.
    const auto movies = server->mediaSourcesManager()->urlToID(folder.path / "Movies");
    // The ids are fetched before the removal, as a player would still hold them from an earlier
    // listing.
    const auto movie = server->mediaSourcesManager()->urlToID(folder.path / "Movies" / "a.mp4");
    EXPECT_EQ(browsed(movies).second, "1");
    server->mediaSourcesManager()->remove({folder.path / "Movies"});
    EXPECT_EQ(browsed(movies).second, "0");
    EXPECT_EQ(browsed(movie).second, "0");
    EXPECT_EQ(answer("GET", "/file/" + movie + "/"), MediaServer::bareReply());
}

TEST_F(MediaServerFixture, EveryOtherRequestGetsItsFixedAnswer)
{
    const auto source = folder.path / "Movies";
    const auto movie = test::touch(source / "movie.mp4", 5);
    test::touch(folder.path / "secret.txt");
    // The link lies inside the shared folder but leads to a file outside it, so checking the path
    // of the link alone would let it through.
    std::filesystem::create_symlink(folder.path / "secret.txt", source / "link.txt");
    // With this one source the root holds four entries, the three views and the folder, which is
    // the number checked after the table.
    server->mediaSourcesManager()->add({source});
    switchOn();
    const auto id = server->mediaSourcesManager()->urlToID(movie);
    const auto linkID = server->mediaSourcesManager()->urlToID(source / "link.txt");
    // An id is handed out for a path that is not shared too, so the refusal has to come when the
    // file is requested.
    const auto outside = server->mediaSourcesManager()->urlToID(folder.path / "secret.txt");
    const std::string bare = MediaServer::bareReply();
    const std::string uuid = server->serverUUID();
    const auto soap = [](const std::string& action) {
        return std::map<std::string, std::string>{
            {"SOAPACTION", "\"urn:schemas-upnp-org:service:ContentDirectory:1#" + action + "\""}};
    };
    // Each row is one request and its exact answer. A file address needs the slash after the id,
    // and text behind that slash is ignored. A broken Browse, with no body, unfinished XML,
    // missing elements or a count that is not a number, gets the same bare reply as an unknown
    // path.
    struct Case {
        std::string method, path;
        std::map<std::string, std::string> headers;
        std::optional<std::string> body;
        std::string expected; // "" when checked below
    } cases[] = {
        {"GET", "/file/" + id + "/", {}, {}, "file:" + movie.string()},
        {"GET", "/file/" + id + "/movie.mp4", {}, {}, "file:" + movie.string()},
        {"GET", "/file/" + id, {}, {}, bare},
        {"GET", "/file/i999/", {}, {}, bare},
        {"GET", "/file/" + linkID + "/", {}, {}, bare},
        {"GET", "/file/" + outside + "/", {}, {}, bare},
        {"GET", "/ContentDirectory/OTHER/scpd.xml", {}, {}, bare},
        {"GET", "/elsewhere", {}, {}, bare},
        {"SUBSCRIBE", "/ContentDirectory/event", {}, {}, bare},
        {"OPTIONS", "/", {}, {}, "nothing"},
        {"POST", "/", soap("GetSystemUpdateID"), {}, bare},
        {"POST", "/", soap("Browse"), {}, bare},
        {"POST", "/", soap("Browse"), "<unfinished", bare},
        {"POST", "/", soap("Browse"), browseBody("0", "<RequestedCount></RequestedCount>"), bare},
        {"POST", "/", soap("Browse"), browseBody("0", "<RequestedCount>ten</RequestedCount>"), bare},
        {"POST", "/", soap("Browse"), "<u:Browse><ObjectID>0</ObjectID><Filter>*</Filter></u:Browse>", bare},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answer(c.method, c.path, c.headers, c.body), c.expected) << c.method << " " << c.path;

    // Without a RequestedCount a Browse is answered.
    EXPECT_NE(
        answer("POST", "/", soap("Browse"), "<a><ObjectID>0</ObjectID><Filter>*</Filter><SortCriteria/></a>")
            .find("NumberReturned>4<"),
        std::string::npos);
    const auto description = answer("GET", "/ContentDirectory/" + uuid + "/scpd.xml");
    // Both services get one and the same description, and only under this server's own id; the row
    // with OTHER in the table got the bare reply.
    EXPECT_EQ(description, answer("GET", "/ConnectionManager/" + uuid + "/scpd.xml"));
    EXPECT_NE(description.find("<name>GetSystemUpdateID</name>"), std::string::npos);
    // Finding a name in the text would also succeed in malformed XML, so the body is decoded as
    // well.
    EXPECT_TRUE(XMLUnpacker::decode(bodyOf(description)));
    // Pairs each action with the element its reply must carry; both name the title as the only
    // field.
    for (const auto& [action, element] :
         {std::pair("GetSearchCapabilities", "SearchCaps"), std::pair("GetSortCapabilities", "SortCaps")}) {
        const auto xml = XMLUnpacker::decode(bodyOf(answer("POST", "/", soap(action))));
        ASSERT_TRUE(xml);
        EXPECT_EQ(xml->elements.at(element), "dc:title");
    }
}

TEST_F(MediaServerFixture, PlayersReachTheDescriptionsOverTheNetwork)
{
    switchOn();
    const auto port = *server->httpServer()->port();
    // Opens a new connection for each request, because readAll() reads until the server ends the
    // stream.
    const auto fetch = [&](const std::string& request) {
        test::LoopbackClient client(port);
        client.send(request);
        return client.readAll();
    };
    const auto device = fetch("GET /DeviceDescription.xml HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(device.find("<friendlyName>Tarnivo Media Server</friendlyName>"), std::string::npos);
    EXPECT_NE(device.find(server->serverUUID()), std::string::npos);
    // The action needs no body: the header names it, and a length of zero tells the server that
    // the request is complete.
    const auto protocols =
        fetch("POST /ConnectionManager/control HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n"
              "SOAPACTION: \"urn:schemas-upnp-org:service:ConnectionManager:1#GetProtocolInfo\"\r\n\r\n");
    EXPECT_NE(protocols.find("GetProtocolInfoResponse"), std::string::npos);
}

TEST_F(MediaServerFixture, AControlPointBrowsesTheViewsAndTheFoldersAndStreams)
{
    // A failed import ends Python with a nonzero status, so the test is skipped and not failed
    // where the binding is absent.
    if (test::runToEnd({"/usr/bin/python3", "-c", "import gi; gi.require_version('GUPnPAV', '1.0')"}) != 0)
        GTEST_SKIP() << "GUPnP-AV's Python binding (gir1.2-gupnp-av-1.0, python3-gi) is not installed";
    // touch() creates the folder and an empty file first; the stream then writes five bytes and is
    // closed at the end of the statement.
    std::ofstream(test::touch(folder.path / "Films" / "Alien.mp4")) << "ALIEN";
    test::touch(folder.path / "Films" / "The Birds.mkv");
    test::touch(folder.path / "TV" / "Show.Name.S01E01.mkv");
    test::touch(folder.path / "TV" / "Show.Name.S01E02.mkv");
    server->mediaSourcesManager()->add({folder.path / "Films", folder.path / "TV"});
    switchOn();
    // The walk expects filled views, so it starts only after two builds have finished and none is
    // running.
    ASSERT_TRUE(test::waitForBuilds(*server->mediaSourcesManager(), 2));

    const auto output = folder.path / "walk.json";
    // This call blocks the test thread without pumping the main queue, so the server has to answer
    // the whole walk from other threads.
    ASSERT_EQ(test::runToEnd({"/usr/bin/python3", TARNIVO_MEDIA_TESTS_DIR "/upnp_browse.py",
                              "http://127.0.0.1:" + std::to_string(*server->httpServer()->port()),
                              output.string()}),
              0);
    std::ifstream in(output);
    const auto walk = nlohmann::json::parse(in);
    EXPECT_EQ(walk["name"], "Tarnivo Media Server");
    EXPECT_EQ(walk["actions"], nlohmann::json({"Browse", "GetSearchCapabilities", "GetSortCapabilities",
                                               "GetSystemUpdateID"}));
    std::vector<std::string> roots;
    for (const auto& container : walk["root"]["containers"])
        roots.push_back(container["title"]);
    // The client must see the same order as the direct Browse: the views first, then the folders
    // by title.
    EXPECT_EQ(roots, (std::vector<std::string>{" Index", " Recent", " Series", "Films", "TV"}));
    const auto titlesIn = [&](const char* container, const char* kind) {
        std::vector<std::string> list;
        for (const auto& entry : walk["children"][container][kind])
            list.push_back(entry["title"]);
        return list;
    };
    // "The Birds" is filed under T, as there is no B: the article counts. The group for other
    // characters is listed although no title here begins with one.
    EXPECT_EQ(titlesIn(" Index", "containers"), (std::vector<std::string>{"#@!", "A", "S", "T"}));
    // Both episodes fall into one series, whose name is the part before S01 with its dots turned
    // into blanks.
    EXPECT_EQ(titlesIn(" Series", "containers"), (std::vector<std::string>{"Show Name"}));
    // All four files from both folders, since the view does not follow the folder layout.
    EXPECT_EQ(titlesIn(" Recent", "items").size(), 4u);
    EXPECT_EQ(titlesIn("Films", "items"), (std::vector<std::string>{"Alien.mp4", "The Birds.mkv"}));
    // The first four of the five bytes in "ALIEN"; status 206 marks the answer as a part of the
    // file, not the whole.
    EXPECT_EQ(walk["streamed"]["bytes"], "ALIE");
    EXPECT_EQ(walk["streamed"]["status"], 206);
}

} // namespace
} // namespace tarnivo

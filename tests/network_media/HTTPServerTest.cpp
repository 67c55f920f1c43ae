/*
 * Tests the media server over real loopback connections by sending raw request text and comparing
 * the reply, often byte for byte. Requests go to a handler registered for their method and path or
 * SOAP action, and the remaining ones to the delegate, which notes them and names the files to
 * stream. The fixture registers its handlers before it starts the server. Further tests cover the
 * choice of the port, the advertisement, and the statistics and sleep hold, whose timing follows
 * the fixture's clock.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/network_media/HTTPServerTestSupport.h"

namespace tarnivo {
namespace {

// The same reply serves for each refusal, whether the request is malformed, too long or late, so
// the tests compare against this one text.
const std::string refused = "HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n";

// The extra headers must each bring their own line end, as in "Range: bytes=0-9\r\n"; the last
// line end added here closes the head.
std::string get(const std::string& path, const std::string& more = "")
{
    return "GET " + path + " HTTP/1.1\r\nHost: a\r\n" + more + "\r\n";
}

// Builds the whole message a handler returns, so that a test can compare complete replies and not
// only bodies.
std::string handlerReply(const std::string& text)
{
    return QVHTTPMessage(200, {}, text, "", "").data().value();
}

struct HTTPServerTest : ::testing::Test, test::ServerFixture {
    void SetUp() override
    {
        server->addHandler(HTTPMethod::get, "/DeviceDescription.xml", [](const QVHTTPMessage&) {
            return HTTPResponse::bytes(handlerReply("description"));
        });
        // The quotes belong to the key, since the action is compared as it stands in the header.
        server->addHandler(HTTPMethod::soapAction, "\"urn:x#Browse\"", [](const QVHTTPMessage& m) {
            return HTTPResponse::bytes(handlerReply("soap " + m.url()));
        });
        server->addHandler(HTTPMethod::post, "/control",
                           [](const QVHTTPMessage&) { return HTTPResponse::bytes(handlerReply("post")); });
        server->addHandler(HTTPMethod::get, "/nothing",
                           [](const QVHTTPMessage&) { return HTTPResponse::empty(); });
        ASSERT_TRUE(start());
    }
};

TEST_F(HTTPServerTest, RoutesByMethodAndPathOrSoapActionAndHandsTheRestToTheDelegate)
{
    // The head is left open here: each case adds its own headers, the blank line and the two
    // announced bytes.
    const std::string post = "POST /control HTTP/1.1\r\nContent-Length: 2\r\n";
    // The pairs fix the routing rules. A query is ignored, but a path with dots is not resolved;
    // header names may have any case, while methods may not. A matching SOAP action wins over the
    // path /control, and an action without its quotes does not match, so that request falls back
    // to the path.
    const std::pair<std::string, std::string> cases[] = {
        {get("/DeviceDescription.xml"), "description"},
        {get("/DeviceDescription.xml?x=1"), "description"},
        {get("/DeviceDescription.xml/../a"), "delegate"},
        {get("/other"), "delegate"},
        {post + "SOAPACTION: \"urn:x#Browse\"\r\n\r\nab", "soap /control"},
        {post + "soapaction: \"urn:x#Browse\"\r\n\r\nab", "soap /control"},
        {post + "SOAPACTION: urn:x#Browse\r\n\r\nab", "post"},
        {post + "\r\nab", "post"},
        {"HEAD /DeviceDescription.xml HTTP/1.1\r\n\r\n", "delegate"},
        {"get /DeviceDescription.xml HTTP/1.1\r\n\r\n", "delegate"},
    };
    for (const auto& [request, body] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(exchange(request), handlerReply(body));
    }
    // Four requests reach the delegate, in the order they were sent; those a handler took are
    // absent.
    EXPECT_EQ(delegate->requests,
              (std::vector<std::string>{"GET /DeviceDescription.xml/../a", "GET /other",
                                        "HEAD /DeviceDescription.xml", "get /DeviceDescription.xml"}));
    // Nothing to answer: the connection ends without bytes.
    EXPECT_EQ(exchange(get("/nothing")), "");
}

TEST_F(HTTPServerTest, AnswersARequestOnlyOnceItIsWholeAndRefusesWhatCanNeverBeOne)
{
    {
        test::LoopbackClient client(port());
        const std::string request = get("/DeviceDescription.xml");
        // One byte per send makes the head arrive in many parts, and the answer must still come
        // once and whole.
        for (char c : request)
            client.send(std::string(1, c));
        EXPECT_EQ(client.readAll(), handlerReply("description"));
    }
    // The padding header makes the request exactly 4096 bytes, then one more.
    const std::string start = "GET /DeviceDescription.xml HTTP/1.1\r\nX: ";
    // The 4 stands for the two closing line ends. The start has 40 bytes, so 4052 letters follow:
    // 40 + 4052 + 4 = 4096, the longest request accepted here. One more letter is refused.
    const std::string request4096 = start + std::string(4096 - start.size() - 4, 'p') + "\r\n\r\n";
    ASSERT_EQ(request4096.size(), 4096u);
    EXPECT_EQ(exchange(request4096), handlerReply("description"));
    const std::string request4097 = start + std::string(4097 - start.size() - 4, 'p') + "\r\n\r\n";
    EXPECT_EQ(exchange(request4097), refused);

    // The flag tells whether the client ends its sending side after the text. Where it is false,
    // the server has to refuse on the bytes alone, without learning that no more will come.
    const std::pair<std::string, bool> refusedCases[] = {
        {"", true},                                                       // closed without a byte
        {"GET /DeviceDescription.xml HTTP/1.1\r\nHost", true},            // ended mid-head
        {"POST /control HTTP/1.1\r\nContent-Length: 2\r\n\r\nabc", true}, // body longer than announced
        {"POST /control HTTP/1.1\r\nContent-Length: -1\r\n\r\n", true},   // a negative length
        {"\x16\x03\x01 not http\r\n\r\n", true},                          // bytes the parser refuses
        {"GET / HTTP/1.1\r\nX: \xff\r\n\r\n", false},                     // fields that are not text
        {std::string(5000, 'x'), false},                                  // over the limit at once
    };
    for (const auto& [request, endSending] : refusedCases) {
        SCOPED_TRACE(request.substr(0, 60));
        EXPECT_EQ(exchange(request, endSending), refused);
    }
}

// Content-Length is read by the server's own number rule, so no text of it leaves a request waiting.
TEST_F(HTTPServerTest, ReadsEveryContentLengthTextAtOnce)
{
    // A plus sign is accepted, so +3 announces exactly the three bytes of the body.
    EXPECT_EQ(exchange("POST /control HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc"), handlerReply("post"));
    // The first two are 2^64 and 2^63, each one past the largest 64-bit value, unsigned and
    // signed. Neither makes the server wait for a body, and the signed zeros announce none.
    for (const char* length : {"18446744073709551616", "9223372036854775808", "+0", "-0"}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(exchange(get("/DeviceDescription.xml", std::string("Content-Length: ") + length + "\r\n")),
                  handlerReply("description"));
    }
}

TEST(HTTPServerSlowClient, IsRefusedWhenItsRequestDoesNotComeInTime)
{
    // Has its own fixture because it needs a short time limit, 100 ms. One client sends nothing
    // and the other half a head; both get the refusal, not a silent end.
    test::ServerFixture f(std::chrono::milliseconds(100));
    ASSERT_TRUE(f.start());
    test::LoopbackClient silent(f.port());
    test::LoopbackClient partial(f.port());
    partial.send("GET /a HTTP/1.1\r\n");
    EXPECT_EQ(silent.readAll(), refused);
    EXPECT_EQ(partial.readAll(), refused);
}

TEST_F(HTTPServerTest, StreamsFilesWholeOrByRange)
{
    delegate->files["/file/a"] = makeFile("a", 1000);
    delegate->files["/file/empty"] = makeFile("empty", 0);
    const std::string content = contentOf(delegate->files["/file/a"]);
    // The last two fields give the slice of the file that must come back. An end past the file is
    // cut, so 900-5000 of 1000 bytes gives 900-999, 100 bytes. A suffix, several ranges, a start
    // at the end or a range without numbers yields the whole file with status 200.
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::int64_t first, length;
    } cases[] = {
        {"", 200, "", 0, 1000},
        {"bytes=100-199", 206, "bytes 100-199/1000", 100, 100},
        {"bytes=500-", 206, "bytes 500-999/1000", 500, 500},
        {"bytes=900-5000", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=-100", 200, "", 0, 1000},
        {"bytes=0-9,20-29", 200, "", 0, 1000},
        {"bytes=1000-", 200, "", 0, 1000},
        {"bytes=x-y", 200, "", 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        const auto reply =
            test::parseReply(exchange(get("/file/a", c.range.empty() ? "" : "Range: " + c.range + "\r\n")));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        // The whole set of headers is compared, so an unexpected one fails as well; Content-Range
        // may appear only with a partial reply.
        std::map<std::string, std::string> expected{{"Content-Length", std::to_string(c.length)},
                                                    {"Accept-Ranges", "bytes"},
                                                    {"TransferMode.DLNA.ORG", "Streaming"},
                                                    {"Content-Type", "video/mp4"},
                                                    {"Connection", "close"}};
        if (!c.contentRange.empty())
            expected["Content-Range"] = c.contentRange;
        EXPECT_EQ(reply->headers, expected);
        EXPECT_EQ(reply->body, content.substr(c.first, c.length));
    }
    exchange(get("/file/a", "Range: bytes=500-\r\n"));
    const auto event = server->statistics().lastEvent;
    EXPECT_EQ(event.kind, HTTPServerStatusStatistics::EventStatusType::Kind::streaming);
    EXPECT_EQ(event.file, delegate->files["/file/a"]);
    // The position is where the range begins: 500 of 1000 bytes is 50 percent.
    EXPECT_EQ(event.positionAsPercentage, 50);

    // A file of no bytes is still answered with a full head, unlike the paths that cannot be
    // streamed, which end without a reply.
    const auto empty = test::parseReply(exchange(get("/file/empty")));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(empty->headers.at("Content-Length"), "0");
    EXPECT_EQ(empty->body, "");
}

TEST_F(HTTPServerTest, StreamsLargeFilesInPiecesAndNeverWhatIsNotARegularFile)
{
    // Three pieces and 5 bytes make the last piece a short one.
    const auto big = makeFile("big", 3 * HTTPServer::pieceSize + 5);
    delegate->files["/file/big"] = big;
    const std::string content = contentOf(big);
    auto whole = test::parseReply(exchange(get("/file/big")));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->body.size(), content.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both contents in full.
    EXPECT_TRUE(whole->body == content);
    // The range starts in the middle of a piece and is one and a half pieces long, so it needs
    // more than one read. Both ends are inclusive, hence the + 1 in the slice below.
    const std::int64_t from = HTTPServer::pieceSize / 2, to = from + 3 * HTTPServer::pieceSize / 2 - 1;
    auto part = test::parseReply(exchange(
        get("/file/big", "Range: bytes=" + std::to_string(from) + "-" + std::to_string(to) + "\r\n")));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_TRUE(part->body == content.substr(from, to - from + 1));

    // Opening a fifo for reading normally blocks until a writer comes, so the server must turn it
    // down without waiting; a folder and a missing file end the same way.
    const auto fifo = folder.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    delegate->files["/file/fifo"] = fifo;
    delegate->files["/file/folder"] = folder.path;
    delegate->files["/file/gone"] = folder.path / "gone";
    for (const char* path : {"/file/fifo", "/file/folder", "/file/gone"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(exchange(get(path)), "");
    }
}

// A port that another program listens on.
struct HeldPort {
    // Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
    // socket listens until the destructor, so the port stays busy for the whole test.
    HeldPort() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address = test::loopbackAddress(0);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(fd, 1);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The address holds the port in network byte order; it is converted before being compared
        // or saved.
        port = ntohs(address.sin_port);
    }
    ~HeldPort() { ::close(fd); }
    int fd;
    std::uint16_t port = 0;
};

TEST(HTTPServerListener, ReplacesABusySavedPortOnceAndSavesTheNewOne)
{
    test::ServerFixture f;
    const HeldPort holder;
    ASSERT_NE(holder.port, 0);
    // Saved before the start, because that is when the server looks for its last port.
    f.defaults.set(HTTPServer::lastPortKey, static_cast<std::int64_t>(holder.port));
    ASSERT_TRUE(f.start());
    EXPECT_NE(f.port(), holder.port);
    EXPECT_EQ(f.defaults.integer(HTTPServer::lastPortKey), f.port());
    EXPECT_EQ(f.server->urlNumericHost(), "http://192.168.1.20:" + std::to_string(f.port()));
    f.server->stop();
    EXPECT_EQ(f.server->urlNumericHost(), std::nullopt);

    // A port must lie within 1 to 65535, so these values just outside it, and a negative one,
    // count as nothing saved. The lambda stores the value first and then hands over the defaults
    // that are read.
    for (const std::int64_t saved : {0, -1, 65536})
        EXPECT_EQ(HTTPServer::loadPortFromPrefs(*[&] {
                      f.defaults.set(HTTPServer::lastPortKey, saved);
                      return &f.defaults;
                  }()),
                  std::nullopt);
}

// Players find the server by its DNS-SD advertisement: one per ready listener, withdrawn when it stops.
TEST(HTTPServerListener, IsAdvertisedWhileItListens)
{
    test::ServerFixture f;
    ASSERT_TRUE(f.start());
    ASSERT_EQ(f.advertiser->asked.size(), 1u);
    EXPECT_EQ(f.advertiser->asked[0].name, "Kim’s Laptop");
    EXPECT_EQ(f.advertiser->asked[0].type, "_kxhttp._tcp");
    EXPECT_EQ(f.advertiser->asked[0].port, f.port());
    EXPECT_EQ(f.advertiser->live(), 1);
    // Stopping withdraws the advertisement, and the next start asks for a new one: the requests
    // add up to 2 while one is live.
    f.server->stop();
    EXPECT_EQ(f.advertiser->live(), 0);
    ASSERT_TRUE(f.start());
    EXPECT_EQ(f.advertiser->asked.size(), 2u);
    EXPECT_EQ(f.advertiser->live(), 1);
}

// Binds a TCP socket to the port on 127.0.0.1, as a new listener would.
bool portIsFree(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = test::loopbackAddress(port);
    // The port is taken for a moment only: the socket is closed before returning, so asking
    // repeatedly does not keep it busy.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

TEST(HTTPServerListener, AStartThatReplacesARunningListenerStopsIt)
{
    test::ServerFixture f;
    ASSERT_TRUE(f.start());
    const std::uint16_t first = f.port();
    // Without the saved port the second start looks for a new one, and does not try the port its
    // own first listener still holds.
    f.defaults.removeObject(HTTPServer::lastPortKey);
    ASSERT_TRUE(f.start());
    EXPECT_NE(f.port(), first);
    // The old listener may let go a little after start has returned, so the test waits for its
    // port to come free.
    EXPECT_TRUE(f.run.loop->runUntil([&] { return portIsFree(first); }));
}

TEST_F(HTTPServerTest, HoldsOffSleepWhileInUseAndReportsIdleAfterAMinute)
{
    using Kind = HTTPServerStatusStatistics::EventStatusType::Kind;
    // Two requests in a row share one hold on sleep, so the count below is 1 and not 2.
    exchange(get("/DeviceDescription.xml"));
    exchange(get("/DeviceDescription.xml"));
    ASSERT_TRUE(run.loop->runUntil([&] { return sleepHolds == 1; }));
    EXPECT_FALSE(sleepHold.expired());
    EXPECT_EQ(server->statistics().lastEvent.kind, Kind::browsing);

    run.clock->advance(HTTPServer::statisticsInterval);
    run.loop->runUntilIdle();
    ASSERT_EQ(delegate->shown.size(), 1u);
    EXPECT_EQ(delegate->shown[0].lastEvent.kind, Kind::browsing);
    // With the tick above this makes five intervals of 15 s, 75 s in all, and one report for each.
    for (int tick = 0; tick < 4; ++tick) {
        run.clock->advance(HTTPServer::statisticsInterval);
        run.loop->runUntilIdle();
    }
    // At 60 s the server still counts as in use; at 75 s it is idle.
    ASSERT_EQ(delegate->shown.size(), 5u);
    EXPECT_EQ(delegate->shown[3].lastEvent.kind, Kind::browsing);
    EXPECT_EQ(delegate->shown[4].lastEvent.kind, Kind::on);
    EXPECT_TRUE(sleepHold.expired());
    // Idle has been reported once already, so a further interval adds no sixth report.
    run.clock->advance(HTTPServer::statisticsInterval);
    run.loop->runUntilIdle();
    EXPECT_EQ(delegate->shown.size(), 5u);

    // The first hold was released when the server went idle; new use has to take a second one.
    exchange(get("/DeviceDescription.xml"));
    ASSERT_TRUE(run.loop->runUntil([&] { return sleepHolds == 2; }));
}

} // namespace
} // namespace tarnivo

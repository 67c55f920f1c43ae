/*
 * Drives the server end of the TLS WebSocket transport with real clients on loopback, and checks
 * peer identity, control messages, advertising and the key setting without a link. In the
 * fixture's tests the client's blocking calls run on a second thread through offMain while this
 * thread pumps the run loop, and the recorder collects what the server reports. Reports arrive
 * some time after the client's send returns, so a test first waits for the last event it expects
 * and then checks what came before it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "core/Uuid.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_net/TransportTestSupport.h"

using namespace tarnivo;
using namespace tarnivo::test;
namespace websocket = boost::beast::websocket;

namespace {

using TransportTest = TransportFixture;

} // namespace

TEST(TNPeerIDTest, EqualAndHashedByUuidAlone)
{
    TNPeerID a("0A0B0C0D-0000-4000-8000-000000000001", "Mac");
    TNPeerID b("0A0B0C0D-0000-4000-8000-000000000001", "Other name");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TNPeerID>()(a), std::hash<TNPeerID>()(b));
    // Built from a name alone, an ID gets a new uuid, so two with the same name differ.
    TNPeerID fresh("Mac");
    EXPECT_NE(fresh, TNPeerID("Mac"));
    EXPECT_EQ(fresh.uuid.size(), 36u);
    // The round trip shows that the uuid parses and is already in upper case.
    EXPECT_EQ(fresh.uuid, Uuid::fromString(fresh.uuid)->toUpperString());
}

TEST(TNControlTest, ReadsTheThreeKindsAndRefusesTheRest)
{
    struct Case {
        std::string json;
        bool readable;
    };
    // Absent fields and unknown keys are tolerated, as in a hello without a peer or a begin with
    // "extra". A field of the wrong type refuses the whole message: a size must be a JSON integer,
    // so "3" and 1.5 both fail, and a peer needs its displayName as well as its uuid.
    const Case cases[] = {
        {R"({"kind":"hello","peer":{"uuid":"U","displayName":"D"}})", true},
        {R"({"kind":"hello"})", true},
        {R"({"kind":"resourceBegin","name":"a","size":3,"extra":[1]})", true},
        {R"({"kind":"resourceEnd","name":"a","errorMessage":"x"})", true},
        {R"({"kind":"bogus"})", false},
        {R"({"name":"a"})", false},
        {R"({"kind":"resourceBegin","size":"3"})", false},
        {R"({"kind":"resourceBegin","size":1.5})", false},
        {R"({"kind":"hello","peer":{"uuid":"U"}})", false},
        {R"(["kind"])", false},
        {"not json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNControl::decode(c.json).has_value(), c.readable) << c.json;

    TNControl begin;
    begin.kind = TNControl::Kind::resourceBegin;
    begin.name = "x";
    begin.size = 7;
    // Compared as text, so the key order counts, and fields left unset must not appear.
    EXPECT_EQ(begin.encoded(), R"({"kind":"resourceBegin","name":"x","size":7})");
    // No kind is set here: a default TNControl is a hello.
    TNControl hello;
    hello.peer = TNPeerID("U", "D");
    EXPECT_EQ(hello.encoded(), R"({"kind":"hello","peer":{"uuid":"U","displayName":"D"}})");
}

TEST_F(TransportTest, HelloInEitherOrderReportsConnectedOnce)
{
    for (bool clientFirst : {true, false}) {
        SCOPED_TRACE(clientFirst);
        // Both passes share one recorder, so these are emptied for the counts of 1 below to hold.
        // The accepted list keeps growing, which is why the current link is read from its back.
        recorder->states.clear();
        recorder->payloads.clear();
        auto client = std::make_unique<PeerTestClient>(parameters);
        auto serverHello = offMain(*loop, [&]() -> std::optional<PeerTestClient::Message> {
            if (client->connect(server->port()))
                return std::nullopt;
            if (clientFirst && client->sendHello())
                return std::nullopt;
            // In the second pass the client has sent nothing yet, so this read succeeds only if
            // the server sends its hello without waiting for the client's.
            auto hello = client->read();
            if (!clientFirst && client->sendHello())
                return std::nullopt;
            return hello;
        });
        ASSERT_TRUE(serverHello && serverHello->text);
        auto control = TNControl::decode(serverHello->bytes);
        ASSERT_TRUE(control && control->peer);
        EXPECT_EQ(control->peer->displayName, "Test Mac");
        EXPECT_EQ(*control->peer, server->localPeer);
        ASSERT_TRUE(runUntil([&] { return recorder->count(TNSessionState::connected) == 1; }));

        // A second hello replaces the remote peer and reports nothing.
        ASSERT_FALSE(offMain(*loop, [&] {
            // An error code is true on failure, so the lambda gives false only if both sends
            // worked. The explicit length 5 is needed because the text starts with a zero byte,
            // which would otherwise end it at once. "sync" follows the hello on the same link, so
            // once it is recorded the hello has been handled too.
            return client->sendHello("0A0B0C0D-0000-4000-8000-000000000002", "Renamed") ||
                   client->sendBinary(std::string("\0sync", 5));
        }));
        ASSERT_TRUE(
            runUntil([&] { return !recorder->payloads.empty() && recorder->payloads.back() == "sync"; }));
        EXPECT_EQ(recorder->accepted.back()->remotePeer()->displayName, "Renamed");
        EXPECT_EQ(recorder->states, (std::vector{TNSessionState::connecting, TNSessionState::connected}));
        // The client goes away without a WebSocket close, and the server must still report the
        // end. Waiting for that report also keeps it from landing in the next pass, after the
        // lists are cleared.
        client.reset();
        ASSERT_TRUE(runUntil([&] { return recorder->count(TNSessionState::notConnected) == 1; }));
    }
}

TEST_F(TransportTest, WithoutHelloPayloadsStillArriveByTheirKindByte)
{
    PeerTestClient client(parameters);
    ASSERT_FALSE(offMain(*loop, [&] {
        // The chain keeps the first error and skips the sends after it.
        boost::system::error_code ec = client.connect(server->port());
        for (std::string text : {"not json", R"({"kind":"bogus"})", R"({"kind":"hello"})", R"({"peer":{}})"})
            ec = ec ? ec : client.sendText(text);
        // The first byte is the kind and the rest the payload. Kinds 0, 2 and 0xff all deliver
        // theirs, a lone kind byte delivers an empty payload, and a message with no bytes delivers
        // nothing. Kind 1 is a resource chunk, dropped here since no resource was begun. The
        // literals are split after the hex escapes because letters such as "def" would be read as
        // more hex digits.
        for (std::string binary : {std::string("\0abc", 4),
                                   std::string("\x02"
                                               "def"),
                                   std::string(1, '\0'), std::string(),
                                   std::string("\x01"
                                               "orphan chunk"),
                                   std::string("\xff"
                                               "end")})
            ec = ec ? ec : client.sendBinary(binary);
        return ec;
    }));
    // "end" was sent last, so its arrival means that the earlier messages have been dealt with.
    ASSERT_TRUE(runUntil([&] { return !recorder->payloads.empty() && recorder->payloads.back() == "end"; }));
    EXPECT_EQ(recorder->payloads, (std::vector<std::string>{"abc", "def", "", "end"}));
    // One of the texts is a readable hello, but it names no peer, so the link never gets past
    // connecting.
    EXPECT_EQ(recorder->states, std::vector{TNSessionState::connecting});
    EXPECT_FALSE(recorder->accepted.back()->remotePeer());
    EXPECT_TRUE(recorder->finished.empty());
}

TEST_F(TransportTest, PingIsAnsweredAndCloseEndsTheSessionOnce)
{
    recorder->echo = true;
    auto client = connectedClient();
    bool pong = false;
    // Beast calls this from inside a read on the client, so the pong is noticed while readBinary
    // waits for the echo. The flag is written on the worker thread and read here only after
    // offMain has returned its result.
    client->ws.control_callback(
        [&](websocket::frame_type kind, auto) { pong = pong || kind == websocket::frame_type::pong; });
    auto echoed = offMain(*loop, [&]() -> std::optional<std::string> {
        client->ws.ping({});
        if (client->sendBinary(std::string("\0x", 2)))
            return std::nullopt;
        return client->readBinary();
    });
    EXPECT_TRUE(pong);
    // The server strips the kind byte before it hands over "x", and its send puts a 0 in front
    // again, so the same two bytes come back.
    EXPECT_EQ(echoed, std::string("\0x", 2));
    offMain(*loop, [&] {
        boost::system::error_code ec;
        client->ws.close(websocket::close_code::normal, ec);
        return ec;
    });
    ASSERT_TRUE(runUntil([&] { return recorder->count(TNSessionState::notConnected) == 1; }));
    EXPECT_EQ(recorder->states, (std::vector{TNSessionState::connecting, TNSessionState::connected,
                                             TNSessionState::notConnected}));
    recorder->accepted.back()->disconnect(); // already finished: nothing more is reported
    loop->runUntilIdle();
    EXPECT_EQ(recorder->count(TNSessionState::notConnected), 1u);
}

TEST_F(TransportTest, BadInputDropsThatLinkWithItsCodeAndTheOthersGoOn)
{
    struct Case {
        const char* name;
        std::function<void(PeerTestClient&)> send;
        websocket::close_code code;
    };
    const Case cases[] = {
        {"oversized message",
         [&](PeerTestClient& c) { c.sendBinary(std::string(parameters.maximumMessageSize + 1, '\0')); },
         websocket::close_code::too_big},
        {"malformed frame", // a reserved opcode, unmasked
         [](PeerTestClient& c) {
             // 0x83 is a final frame with opcode 3, and 0x01 is a length of 1 with the mask bit
             // clear. It is written straight to the TLS layer because the WebSocket stream would
             // not produce such a frame.
             boost::system::error_code ec;
             boost::asio::write(c.tlsStream(), boost::asio::buffer(std::string("\x83\x01z", 3)), ec);
         },
         websocket::close_code::protocol_error},
    };
    // Connected before the faulty clients and used again after them, to show that dropping one
    // link leaves the others working.
    auto bystander = connectedClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The states pile up over the cases, so the drop is measured against the count so far.
        std::size_t droppedBefore = recorder->count(TNSessionState::notConnected);
        auto client = connectedClient();
        auto code = offMain(*loop, [&] {
            c.send(*client);
            // The close reason is filled in when a read meets the server's close frame, so the
            // client reads until the link ends.
            while (client->read()) {
            }
            return client->ws.reason().code;
        });
        EXPECT_EQ(code, c.code);
        ASSERT_TRUE(runUntil([&] { return recorder->count(TNSessionState::notConnected) > droppedBefore; }));
    }
    recorder->echo = true;
    auto echoed = offMain(*loop, [&] { return bystander->request("still here"); });
    EXPECT_EQ(echoed, "still here");
}

TEST_F(TransportTest, APeerThatStopsReadingIsDropped)
{
    // A server takes its parameters when it is built, so another queue limit needs a new server.
    // The limit is 1 MiB, which two echoed messages of 512 KiB already reach.
    TNNetwork::Parameters small = testParameters();
    small.maximumQueuedBytes = 1 << 20;
    server->stopListening();
    listen(small);
    recorder->echo = true;
    auto client = connectedClient();
    std::string big(512 * 1024, 'x');
    // Kind 0 makes it a payload, so the recorder echoes it.
    big[0] = '\0';
    // The client never reads, so the echoes fill the socket buffers and then the server's queue
    // until the link is dropped. The loop ends at the first failed send, or after 256 messages,
    // 128 MiB in all.
    offMain(*loop, [&] {
        for (int i = 0; i < 256 && !client->sendBinary(big); ++i) {
        }
        return 0;
    });
    ASSERT_TRUE(runUntil([&] { return recorder->count(TNSessionState::notConnected) == 1; }));
    recorder->echo = false;
    auto next = connectedClient();
    // Counts the dropped client and the new one: the server still takes connections.
    EXPECT_EQ(recorder->count(TNSessionState::connected), 2u);
}

TEST_F(TransportTest, AResourceGoesOutInChunksOneAtATime)
{
    struct Case {
        std::size_t size;
        std::vector<std::size_t> chunkMessages; // with their kind byte
    };
    // A chunk carries up to 65536 bytes of the file after its kind byte. So 65537 bytes go out as
    // 65536 + 1 and 1 + 1, and 200000 as three full chunks and the remaining 3392 + 1. An empty
    // file has no chunks at all.
    const Case cases[] = {{0, {}}, {5, {6}}, {65537, {65537, 2}}, {200000, {65537, 65537, 65537, 3393}}};
    test::TempFolder folder;
    auto client = connectedClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string content(c.size, '\0');
        for (std::size_t i = 0; i < c.size; ++i)
            content[i] = char(i * 7);
        auto path = folder.path / ("file" + std::to_string(c.size));
        std::ofstream(path, std::ios::binary) << content;
        // The outer optional tells whether the completion has run, the inner one holds its error.
        std::optional<std::optional<Error>> completed;
        auto progress =
            recorder->accepted.back()->sendResource(path, "name.bin", [&](auto error) { completed = error; });
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->totalUnitCount, std::int64_t(c.size));
        auto messages = offMain(*loop, [&] {
            std::vector<PeerTestClient::Message> got;
            while (auto m = client->read()) {
                got.push_back(*m);
                // The link stays open for the next case, so the reading has to stop at the end
                // message; another read would block until the client's limit.
                if (m->text && TNControl::decode(m->bytes)->kind == TNControl::Kind::resourceEnd)
                    break;
            }
            return got;
        });
        // The chunks, with the begin and end messages around them.
        ASSERT_EQ(messages.size(), c.chunkMessages.size() + 2);
        EXPECT_EQ(nlohmann::json::parse(messages.front().bytes),
                  nlohmann::json::parse(R"({"kind":"resourceBegin","name":"name.bin","size":)" +
                                        std::to_string(c.size) + "}"));
        // Whole objects are compared, so this also shows that the end message carries no
        // errorMessage.
        EXPECT_EQ(nlohmann::json::parse(messages.back().bytes),
                  nlohmann::json::parse(R"({"kind":"resourceEnd","name":"name.bin"})"));
        std::string received;
        for (std::size_t i = 0; i < c.chunkMessages.size(); ++i) {
            const auto& chunk = messages[i + 1];
            EXPECT_FALSE(chunk.text);
            EXPECT_EQ(chunk.bytes.size(), c.chunkMessages[i]);
            EXPECT_EQ(chunk.bytes[0], '\x01');
            received += chunk.bytes.substr(1);
        }
        EXPECT_EQ(received, content);
        ASSERT_TRUE(runUntil([&] { return completed.has_value(); }));
        EXPECT_FALSE(*completed);
        EXPECT_EQ(progress->completedUnitCount, std::int64_t(c.size));
    }

    std::optional<Error> missing;
    // A file that cannot be opened gives no progress object, and the completion runs before the
    // call returns.
    EXPECT_FALSE(
        recorder->accepted.back()->sendResource(folder.path / "absent", "x", [&](auto e) { missing = e; }));
    EXPECT_TRUE(missing); // at once, on this thread
}

TEST_F(TransportTest, AResourceOnAClosedLinkEndsWithAnError)
{
    test::TempFolder folder;
    auto path = folder.path / "big";
    std::ofstream(path, std::ios::binary) << std::string(10 * 65536, 'b');
    auto client = connectedClient();
    // The test holds the connection itself and disconnects it before sending. The completion must
    // still be called, and with an error, so that a sender is never left waiting.
    auto connection = recorder->accepted.back();
    connection->disconnect();
    std::optional<std::optional<Error>> completed;
    connection->sendResource(path, "big", [&](auto error) { completed = error; });
    ASSERT_TRUE(runUntil([&] { return completed.has_value(); }));
    EXPECT_TRUE(*completed);
}

TEST_F(TransportTest, IncomingResourcesLandInAFreshFolderOfTheirOwn)
{
    struct Case {
        std::vector<std::string> messages; // text: control JSON; "#": a chunk of the rest
        std::string name;
        std::filesystem::path relative;
        std::string content;
        std::int64_t total;
        std::optional<std::string> error;
    };
    // The reported name is the peer's own text, while the path is built from its usable parts. In
    // "/../x/./../y.txt" the leading slash, "." and ".." are dropped, not resolved, which leaves
    // "x/y.txt"; ".." alone leaves nothing and becomes "download", as a missing name does. Bytes
    // past the announced size are cut, so "abcdef" with size 2 is stored as "ab". A second begin
    // replaces the unfinished first.
    const Case cases[] = {
        {{R"({"kind":"resourceBegin"})", R"({"kind":"resourceEnd"})"}, "download", "download", "", 0, {}},
        {{R"({"kind":"resourceBegin","name":"dir/file.txt","size":5})", "#hel", "#lo",
          R"({"kind":"resourceEnd","name":"dir/file.txt"})"},
         "dir/file.txt",
         "dir/file.txt",
         "hello",
         5,
         {}},
        {{R"({"kind":"resourceBegin","name":"/../x/./../y.txt","size":3})", "#abc",
          R"({"kind":"resourceEnd"})"},
         "/../x/./../y.txt",
         "x/y.txt",
         "abc",
         3,
         {}},
        {{R"({"kind":"resourceBegin","name":"..","size":2})", "#abcdef", R"({"kind":"resourceEnd"})"},
         "..",
         "download",
         "ab",
         2,
         {}},
        {{R"({"kind":"resourceBegin","name":"first","size":9})", "#lost",
          R"({"kind":"resourceBegin","name":"second","size":3})", "#new", R"({"kind":"resourceEnd"})"},
         "second",
         "second",
         "new",
         3,
         {}},
        {{R"({"kind":"resourceBegin","name":"part","size":9})", "#abc",
          R"({"kind":"resourceEnd","errorMessage":"disk full"})"},
         "part",
         "part",
         "abc",
         9,
         "disk full"},
    };
    auto client = connectedClient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->finished.clear();
        recorder->started.clear();
        ASSERT_FALSE(offMain(*loop, [&] {
            boost::system::error_code ec;
            // Text goes out as it is; for a "#" entry the mark is replaced by the chunk's kind
            // byte, so "#hel" is sent as 0x01 and "hel".
            for (const auto& m : c.messages)
                ec = ec ? ec : m[0] == '#' ? client->sendBinary("\x01" + m.substr(1)) : client->sendText(m);
            return ec;
        }));
        ASSERT_TRUE(runUntil([&] { return !recorder->finished.empty(); }));
        // A replaced resource is not reported as finished, so even the case with two begins gives
        // one entry here.
        ASSERT_EQ(recorder->finished.size(), 1u);
        ASSERT_FALSE(recorder->started.empty());
        // The last start is the one that counts: a replaced resource had its own before it.
        const auto& [name, progress] = recorder->started.back();
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(progress->totalUnitCount, c.total);
        EXPECT_EQ(progress->completedUnitCount, std::int64_t(c.content.size()));
        const auto& done = recorder->finished.front();
        if (c.error) {
            ASSERT_TRUE(done.error);
            // The peer's errorMessage becomes the message of a local error, and no file is handed
            // over even though 3 of 9 bytes had arrived.
            EXPECT_EQ(*done.error, (Error{"TNMultipeer", -2, *c.error}));
            EXPECT_FALSE(done.at);
            continue;
        }
        ASSERT_TRUE(done.at);
        auto folder = done.at->parent_path();
        // Climbs once for each folder in the expected path. For "dir/file.txt" the file's parent
        // is "dir" and one step up gives the fresh folder, which must lie directly in the resource
        // folder.
        for (auto part = c.relative.parent_path(); !part.empty(); part = part.parent_path())
            folder = folder.parent_path();
        EXPECT_EQ(folder.parent_path(), resources.path);
        EXPECT_EQ(std::filesystem::relative(*done.at, folder), c.relative);
        EXPECT_EQ(done.content, c.content);
        // Used by the delegate's call, the file goes with it, and so does any replaced one.
        runUntil([&] { return std::filesystem::is_empty(resources.path); });
        EXPECT_TRUE(std::filesystem::is_empty(resources.path));
    }
}

// Resources from a peer that has not authorized are ignored; an authorized one is held to the link's
// limit, and what it leaves half-sent goes with the link.
TEST_F(TransportTest, IncomingResourcesAreBoundedAndGoWithTheirLink)
{
    TNNetwork::Parameters small = testParameters();
    small.maximumResourceSize = 4;
    server->stopListening();
    listen(small);
    const std::string begin = R"({"kind":"resourceBegin","name":"big","size":1000})";
    const std::string end = R"({"kind":"resourceEnd"})";

    // The recorder reads this flag when it accepts a link, so it has to be set before the client
    // connects.
    recorder->acceptsResources = false;
    auto stranger = connectedClient();
    ASSERT_FALSE(offMain(*loop, [&] {
        boost::system::error_code ec = stranger->sendText(begin);
        ec = ec ? ec : stranger->sendBinary("\x01" + std::string(100, 'x'));
        ec = ec ? ec : stranger->sendText(end);
        // A payload after them shows they were read.
        return ec ? ec : stranger->sendBinary(std::string(1, '\0') + "after");
    }));
    ASSERT_TRUE(runUntil([&] { return !recorder->payloads.empty(); }));
    EXPECT_TRUE(recorder->started.empty());
    EXPECT_TRUE(recorder->finished.empty());
    EXPECT_TRUE(std::filesystem::is_empty(resources.path));

    recorder->acceptsResources = true;
    auto paired = connectedClient();
    ASSERT_FALSE(offMain(*loop, [&] {
        boost::system::error_code ec = paired->sendText(begin);
        ec = ec ? ec : paired->sendBinary("\x01" + std::string(100, 'x'));
        return ec ? ec : paired->sendText(end);
    }));
    ASSERT_TRUE(runUntil([&] { return !recorder->finished.empty(); }));
    // The peer announced 1000 bytes and sent 100, but only the 4 that the limit allows are kept,
    // and the transfer still finishes with a file.
    EXPECT_EQ(recorder->finished.back().content, "xxxx");

    // A begin without an end leaves a partial file behind, which disconnecting must remove.
    ASSERT_FALSE(offMain(*loop, [&] { return paired->sendText(begin); }));
    // The second start on this link; the first belongs to the transfer that finished above.
    ASSERT_TRUE(runUntil([&] { return recorder->started.size() == 2; }));
    EXPECT_FALSE(std::filesystem::is_empty(resources.path));
    recorder->accepted.back()->disconnect();
    ASSERT_TRUE(runUntil([&] { return std::filesystem::is_empty(resources.path); }));
}

TEST_F(TransportTest, TheListenerIsAdvertisedAndServesWhenAdvertisingFails)
{
    // The fixture's SetUp has already started the listener once.
    ASSERT_EQ(advertiser->asked.size(), 1u);
    EXPECT_EQ(advertiser->asked[0].name, "Test Mac");
    EXPECT_EQ(advertiser->asked[0].type, "_tarnivo._tcp");
    EXPECT_EQ(advertiser->asked[0].port, server->port());

    advertiser->fails = true;
    // Listening again asks the failing advertiser. The port may change, so the client looks it up
    // anew, and the failure must not show up as a listening error.
    server->startListening();
    auto client = connectedClient();
    EXPECT_TRUE(recorder->listenErrors.empty());
}

TEST_F(TransportTest, AStoppedOrReplacedListenerTakesNoConnections)
{
    std::uint16_t first = server->port();
    server->startListening();
    // Kept in a variable because the server's port reads 0 once it has stopped.
    std::uint16_t second = server->port();
    auto refused = [&](std::uint16_t port) {
        PeerTestClient client(parameters);
        return offMain(*loop, [&] { return bool(client.connect(port)); });
    };
    // The system may hand out the same port again, and then the first port is the live listener's.
    if (first != second)
        EXPECT_TRUE(refused(first));
    auto client = connectedClient();

    auto other = std::make_shared<TNServer>(TNPeerID("Other"), "_tarnivo._tcp", parameters, advertiser);
    other->delegate = recorder;
    // A second server asks for the port in use. It shares the recorder, so its failure arrives in
    // the same list.
    other->startListening(second);
    ASSERT_TRUE(runUntil([&] { return !recorder->listenErrors.empty(); }));
    EXPECT_EQ(recorder->listenErrors[0].code, EADDRINUSE);

    server->stopListening();
    EXPECT_EQ(server->port(), 0);
    EXPECT_TRUE(refused(second));
}

TEST_F(TransportTest, WithoutADelegateAConnectionIsClosed)
{
    server->delegate.reset();
    PeerTestClient client(parameters);
    bool ended = offMain(*loop, [&] {
        auto ec = client.connect(server->port());
        // The handshake may fail or the link may end after it; either way no message gets through,
        // not even the server's hello.
        return ec || !client.read();
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(recorder->accepted.empty());
}

TEST(AvahiAdvertiserTest, WithoutTheDaemonAdvertisingFailsWithItsReason)
{
    const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string before = saved ? saved : "";
    // The path names no socket, so the bus cannot be reached even on a machine where the daemon
    // runs.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarnivo-test-bus", 1);
    std::promise<Error> failure;
    auto result = failure.get_future();
    auto advertisement = avahiServiceAdvertiser()->advertise("Test Mac", "_tarnivo._tcp", 9,
                                                             [&](Error e) { failure.set_value(e); });
    // This thread blocks without pumping a loop, so the failure has to be reported from another
    // thread or during the call.
    ASSERT_EQ(result.wait_for(std::chrono::minutes(2)), std::future_status::ready);
    EXPECT_EQ(result.get().domain, "Avahi");
    advertisement.reset();
    // An unset variable is not the same as an empty one, so it is removed again, not set to "".
    // Later tests in this process then see the environment as it was.
    if (saved)
        setenv("DBUS_SYSTEM_BUS_ADDRESS", before.c_str(), 1);
    else
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(TNNetworkTest, TheSettingReplacesTheBuiltInKeyOnlyWith32Bytes)
{
    test::TempFolder folder;
    DefaultsStore defaults(folder.path / "defaults.json");
    // Read while the store is still empty, so this is the built-in key.
    std::string builtIn = TNNetwork::transportKey(defaults);
    EXPECT_EQ(builtIn.size(), TNNetwork::transportKeySize);
    // One byte short: the stored value is ignored and the built-in key stays in force.
    defaults.setData(TNNetwork::transportKeyDefaultsKey, DefaultsData(31, 7));
    EXPECT_EQ(TNNetwork::transportKey(defaults), builtIn);
    defaults.setData(TNNetwork::transportKeyDefaultsKey, DefaultsData(32, 7));
    EXPECT_EQ(TNNetwork::transportKey(defaults), std::string(32, '\x07'));
}

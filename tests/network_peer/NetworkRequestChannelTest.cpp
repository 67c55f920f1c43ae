/*
 * Exercises the request channel between a test client and the peer server: how a message is
 * matched to a route, how the answer is framed, and what the log and the delegate are told. The
 * fixture adds two routes to the static table, one echoing the request's ID and one answering with
 * nothing. Client calls run through offMain together with the loop, and each test then compares
 * what came back with what the channel recorded.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/LogFunc.h"
#include "core/Logger.h"
#include "network/peer/NetworkRequests.h"
#include "tests/core/TempFolder.h"
#include "tests/network_peer/PeerServiceTestSupport.h"

using namespace tarnivo;
using namespace tarnivo::test;

namespace {

class NetworkRequestChannelTest : public PeerServiceFixture {
  protected:
    // The route table is static while the Echo handler captures this fixture, so both entries are
    // set anew for each test.
    NetworkRequestChannelTest()
    {
        // "Echo" answers with the request's ID; "Empty" with nothing at all.
        NetworkRequestChannel::routeMaps["Echo"] = [this](const auto& channel, std::string_view,
                                                          const std::string& id) {
            callers.push_back(channel);
            return encoded(NetworkRequestError{{id, 0}});
        };
        NetworkRequestChannel::routeMaps["Empty"] = [](const auto&, std::string_view, const std::string&) {
            return std::string();
        };
    }

    // Channels in the order of their Echo requests; a request to Empty leaves no entry.
    std::vector<std::shared_ptr<NetworkRequestChannel>> callers;
};

// The ID is pasted in unescaped, so it must not contain quotes or backslashes.
std::string echo(const std::string& id)
{
    return R"({"ROUTE":"Echo","ID":")" + id + R"("})";
}

// Turns each callback into a short text, so that a test can compare their kind and order as one
// list. Of the error and the file just their presence is kept.
class RecordingChannelDelegate : public NetworkRequestChannelDelegate {
  public:
    explicit RecordingChannelDelegate(std::shared_ptr<std::vector<std::string>> events)
        : events(std::move(events))
    {
    }
    void stateChanged(TNSessionState state) override
    {
        events->push_back("state " + std::to_string(int(state)));
    }
    void fileDownloadProgress(const std::shared_ptr<TNProgress>&) override { events->push_back("progress"); }
    void fileDownloadComplete(const std::optional<Error>& error,
                              const std::optional<std::filesystem::path>& file) override
    {
        events->push_back(std::string("complete") + (error ? " error" : "") + (file ? " file" : ""));
    }
    std::shared_ptr<std::vector<std::string>> events; // outlives the test: the fixture closes the links
};

class LogCollector : public LogDelegate {
  public:
    void logDidAppend(const std::string& entry) override { entries.push_back(entry); }
    std::vector<std::string> entries;
};

} // namespace

TEST_F(NetworkRequestChannelTest, WhatIsNoRequestOfAKnownRouteGetsNoReply)
{
    auto& client = connectedClient();
    // In turn: a reply that also carries a route and an ID, a route in the wrong case, an unknown
    // route, no ID, an ID that is a number, an array, and text that is no JSON.
    const std::string unanswered[] = {
        R"({"REPLYING_TO_ID":"1","errorCode":0,"ROUTE":"Echo","ID":"reply"})",
        R"({"ROUTE":"echo","ID":"case"})",
        R"({"ROUTE":"Nowhere","ID":"unknown"})",
        R"({"ROUTE":"Echo"})",
        R"({"ROUTE":"Echo","ID":5})",
        R"(["ROUTE","Echo"])",
        "not json",
    };
    for (const auto& message : unanswered) {
        SCOPED_TRACE(message);
        // The first reply answers the request after it.
        auto reply = offMain(*loop, [&] {
            client.sendBinary(std::string(1, '\0') + message);
            return client.request(echo("next"));
        });
        ASSERT_TRUE(reply);
        // Had the message before it been answered, that answer would be read here in place of the
        // one for next.
        EXPECT_EQ(nlohmann::json::parse(*reply)["REPLYING_TO_ID"], "next");
    }
}

TEST_F(NetworkRequestChannelTest, EveryRequestIsAnsweredOnceBehindAZeroByte)
{
    auto& client = connectedClient();
    EXPECT_EQ(request(client, echo("a"), '\x07'),
              nlohmann::json::parse(R"({"REPLYING_TO_ID":"a","errorCode":0})"));
    // The same ID sent twice is answered twice, since IDs are not checked for repeats. Even an
    // empty answer goes out, as the zero byte alone.
    auto twice = offMain(*loop, [&] {
        client.sendBinary(std::string(1, '\0') + echo("same"));
        client.sendBinary(std::string(1, '\0') + echo("same"));
        client.sendBinary(std::string(1, '\0') + R"({"ROUTE":"Empty","ID":"e"})");
        return std::vector{client.readBinary(), client.readBinary(), client.readBinary()};
    });
    ASSERT_TRUE(twice[0] && twice[1] && twice[2]);
    EXPECT_EQ(*twice[0], *twice[1]);
    EXPECT_EQ(*twice[2], std::string(1, '\0'));
    // One call for a and two for same.
    ASSERT_EQ(callers.size(), 3u);
    EXPECT_EQ(callers[0], maker->channels.back());
}

TEST_F(NetworkRequestChannelTest, ARequestBeforeTheHelloIsDispatched)
{
    PeerTestClient client(testParameters());
    // This client connects without the greeting, so the channel stays in connecting and the peer's
    // name falls back to the endpoint description. A failed connect gives nullopt and ends the
    // test at the next check.
    auto reply = offMain(
        *loop, [&] { return client.connect(server->port()) ? std::nullopt : client.request(echo("early")); });
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(*reply)["REPLYING_TO_ID"], "early");
    EXPECT_EQ(maker->channels.back()->sessionState(), TNSessionState::connecting);
    EXPECT_EQ(maker->channels.back()->remotePeer().displayName,
              maker->channels.back()->session()->endpointDescription);
}

TEST_F(NetworkRequestChannelTest, StatesAreLoggedAndToldToTheDelegate)
{
    auto collector = std::make_shared<LogCollector>();
    // Added before the client connects, so that the connecting and connected states are collected
    // as well.
    Logger::shared().addDelegate(collector);
    Logger::shouldLog = true;
    auto events = std::make_shared<std::vector<std::string>>();
    auto& client = connectedClient();
    auto channel = maker->channels.back();
    // The delegate comes after the connection is made, which is why it hears just the closing
    // state.
    channel->delegate = std::make_unique<RecordingChannelDelegate>(events);
    offMain(*loop, [&] {
        boost::system::error_code ec;
        client.ws.close(boost::beast::websocket::close_code::normal, ec);
        return ec;
    });
    ASSERT_TRUE(loop->runUntil([&] { return !events->empty(); }));
    Logger::shouldLog = false;
    loop->runUntilIdle();
    EXPECT_EQ(*events, std::vector<std::string>{"state 0"});
    std::vector<std::string> messages; // an entry: "<time> <file> <function>:<line> <message>\n"
    for (const auto& entry : collector->entries)
        if (auto at = entry.find("NetworkRequestChannel connection:"); at != std::string::npos) {
            // Skips from the function name to the colon before the line number, then to the blank
            // after it. The length leaves out the final line break, so an entry without a message
            // gives an empty string, as seen before each state below.
            std::size_t start = entry.find(' ', entry.find(':', at)) + 1;
            messages.push_back(entry.substr(start, entry.size() - 1 - start));
        }
    EXPECT_EQ(messages, (std::vector<std::string>{"", "NetworkRequestChannel connecting.", "",
                                                  "NetworkRequestChannel connected.", "",
                                                  "NetworkRequestChannel notConnected."}));
}

TEST_F(NetworkRequestChannelTest, ASentFileIsReportedWithoutAFile)
{
    test::TempFolder folder;
    std::ofstream(folder.path / "found.txt") << "contents";
    auto events = std::make_shared<std::vector<std::string>>();
    auto& client = connectedClient();
    auto channel = maker->channels.back();
    channel->delegate = std::make_unique<RecordingChannelDelegate>(events);
    // The sender is told of completion without a path, as no file was received; no progress event
    // comes before it.
    channel->sendFile(folder.path / "found.txt");
    auto begin = offMain(*loop, [&] { return client.read(); });
    ASSERT_TRUE(begin);
    auto control = TNControl::decode(begin->bytes);
    ASSERT_TRUE(control) << begin->bytes;
    EXPECT_EQ(control->name, "found.txt");
    ASSERT_TRUE(loop->runUntil([&] { return !events->empty(); }));
    EXPECT_EQ(*events, std::vector<std::string>{"complete"});
}

/*
 * Records what a server and its connections report, and gives the tests a fixture that owns both
 * ends. The recorder makes itself the delegate of an accepted link, starts it and appends the
 * later callbacks to plain vectors, which the tests poll while they pump the loop. The loop has to
 * be bound as the main queue before listening starts, and stays bound until the links have ended.
 */
#pragma once

// The server side of the transport's tests: a listener on a loopback port whose events are recorded.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/net/TNServer.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_net/FakeAdvertiser.h"
#include "tests/platform_net/PeerTestClient.h"

namespace tarnivo::test {

class RecordingTransport : public TNServerDelegate,
                           public TNConnectionDelegate,
                           public std::enable_shared_from_this<RecordingTransport> {
  public:
    struct Finished {
        std::string name;
        std::optional<std::filesystem::path> at;
        std::optional<Error> error;
        std::string content; // the file's, read during the call
    };

    // Keeps the links alive after they end, so tests can still query them; the newest is at the
    // back.
    std::vector<std::shared_ptr<TNConnection>> accepted;
    std::vector<TNSessionState> states;
    std::vector<std::string> payloads;
    std::vector<Error> listenErrors;
    std::vector<std::pair<std::string, std::shared_ptr<TNProgress>>> started;
    std::vector<Finished> finished;
    bool echo = false;
    bool acceptsResources = true; // as an authorized link does

    void server(const std::shared_ptr<TNServer>&, const std::shared_ptr<TNConnection>& didAccept) override
    {
        accepted.push_back(didAccept);
        // Set before start so that no state change is missed. It needs the recorder to be owned by
        // a shared_ptr.
        didAccept->delegate = shared_from_this();
        if (acceptsResources)
            didAccept->acceptResources();
        didAccept->start();
    }
    void server(const std::shared_ptr<TNServer>&, const Error& didNotStartListening) override
    {
        listenErrors.push_back(didNotStartListening);
    }
    void connection(const std::shared_ptr<TNConnection>&, TNSessionState didChange) override
    {
        states.push_back(didChange);
    }
    void connection(const std::shared_ptr<TNConnection>& connection, const std::string& didReceive) override
    {
        payloads.push_back(didReceive);
        if (echo)
            connection->send(didReceive);
    }
    void connectionDidStartReceivingResource(const std::shared_ptr<TNConnection>&,
                                             const std::string& withName,
                                             const std::shared_ptr<TNProgress>& with) override
    {
        started.emplace_back(withName, with);
    }
    void connectionDidFinishReceivingResource(const std::shared_ptr<TNConnection>&,
                                              const std::string& withName,
                                              const std::optional<std::filesystem::path>& at,
                                              const std::optional<Error>& withError) override
    {
        // Read now because the file is removed once this call is over.
        std::string content;
        if (at) {
            std::ifstream in(*at, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        finished.push_back({withName, at, withError, std::move(content)});
    }

    std::size_t count(TNSessionState state) const
    {
        return std::size_t(std::count(states.begin(), states.end(), state));
    }
};

class TransportFixture : public ::testing::Test {
  protected:
    // Members are initialized before this body runs, so the loop already exists here.
    TransportFixture() { MainQueue::bind(loop); }
    ~TransportFixture() override
    {
        server->stopListening();
        for (auto& connection : recorder->accepted)
            connection->disconnect();
        // A disconnect is not reported at once, so the loop is pumped until the links have ended.
        // With none accepted the condition holds immediately.
        loop->runUntil([&] {
            return std::all_of(recorder->accepted.begin(), recorder->accepted.end(),
                               [](const auto& c) { return c->state() == TNSessionState::notConnected; });
        });
        // Runs what is still queued while the main queue is bound.
        loop->runUntilIdle();
        MainQueue::unbind();
    }

    void SetUp() override { listen(); }

    // Builds a new server with the given limits. Tests that need other limits stop the current one
    // first and then call this.
    void listen(TNNetwork::Parameters with = testParameters())
    {
        parameters = with;
        parameters.resourceFolder = resources.path;
        server = std::make_shared<TNServer>(TNPeerID("Test Mac"), "_tarnivo._tcp", parameters, advertiser);
        server->delegate = recorder;
        server->startListening();
        // The port is 0 when nothing is listening.
        ASSERT_NE(server->port(), 0);
    }

    // A client through the handshakes, the hellos exchanged, once the server reports it connected.
    std::unique_ptr<PeerTestClient> connectedClient()
    {
        auto client = std::make_unique<PeerTestClient>(parameters);
        // Counted before the client connects, so that earlier clients in the same test don't
        // satisfy the wait below.
        std::size_t before = recorder->count(TNSessionState::connected);
        EXPECT_TRUE(offMain(*loop, [&] {
            // The read takes the server's hello off the link, so a test's next read gives what the
            // test itself caused.
            return !client->connect(server->port()) && !client->sendHello() && client->read();
        }));
        EXPECT_TRUE(loop->runUntil([&] { return recorder->count(TNSessionState::connected) > before; }));
        return client;
    }

    bool runUntil(const std::function<bool()>& done) { return loop->runUntil(done); }

    // Declared first and so destroyed last, after the server and the recorded links that may have
    // files in it.
    TempFolder resources; // where received resources land
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
    std::shared_ptr<FakeAdvertiser> advertiser = std::make_shared<FakeAdvertiser>();
    std::shared_ptr<RecordingTransport> recorder = std::make_shared<RecordingTransport>();
    TNNetwork::Parameters parameters;
    std::shared_ptr<TNServer> server;
};

} // namespace tarnivo::test

/*
 * Puts a listening TNServer on the test's own run loop and lets clients talk to it over real
 * connections. The server hands each accepted connection to its delegate, which keeps the
 * resulting channel in a list the tests reach into. A test first connects a client, which also
 * waits for the server's side to be connected, and then sends requests through it. Routes and
 * active channels are static state shared by the whole process, so the teardown puts them back.
 */
#pragma once

// A peer service on a loopback port for the channel's and the sessions' tests: every accepted link
// becomes a request channel; the routes and sessions a test installs are gone after it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "network/peer/NetworkRequestChannel.h"
#include "network/peer/SearchManagerForNetworks.h"
#include "tests/platform_net/TransportTestSupport.h"

namespace tarnivo::test {

class ChannelMaker : public TNServerDelegate {
  public:
    std::vector<std::shared_ptr<NetworkRequestChannel>> channels;

    void server(const std::shared_ptr<TNServer>&, const std::shared_ptr<TNConnection>& didAccept) override
    {
        channels.push_back(NetworkRequestChannel::accepted(didAccept));
    }
    void server(const std::shared_ptr<TNServer>&, const Error&) override {}
};

class PeerServiceFixture : public ::testing::Test {
  protected:
    PeerServiceFixture()
    {
        MainQueue::bind(loop);
        server->delegate = maker;
        server->startListening();
    }
    ~PeerServiceFixture() override
    {
        server->stopListening();
        clients.clear();
        for (auto& channel : maker->channels)
            channel->disconnect();
        // The shared maps are reset only once the sessions report notConnected, so closing links
        // still find them as they were. With no channels the condition holds at once.
        loop->runUntil([&] {
            return std::all_of(maker->channels.begin(), maker->channels.end(), [](const auto& c) {
                return c->session()->state() == TNSessionState::notConnected;
            });
        });
        SearchManagerForNetworks::activeChannels.clear();
        NetworkRequestChannel::routeMaps = savedRoutes;
        loop->runUntilIdle();
        MainQueue::unbind();
    }

    // A client whose channel is connected; its channel is maker->channels.back().
    PeerTestClient& connectedClient()
    {
        clients.push_back(std::make_unique<PeerTestClient>(testParameters()));
        auto& client = *clients.back();
        // Taken before connecting: with one client already there, the wait needs a second channel,
        // so back() cannot be the earlier, already connected one.
        std::size_t before = maker->channels.size();
        EXPECT_TRUE(offMain(
            *loop, [&] { return !client.connect(server->port()) && !client.sendHello() && client.read(); }));
        EXPECT_TRUE(loop->runUntil([&] {
            return maker->channels.size() > before &&
                   maker->channels.back()->sessionState() == TNSessionState::connected;
        }));
        return client;
    }

    // The reply to one request, as JSON; none when the link ended first.
    std::optional<nlohmann::json> request(PeerTestClient& client, const std::string& json, char kind = 0)
    {
        auto reply = offMain(*loop, [&] { return client.request(json, kind); });
        if (!reply)
            return std::nullopt;
        // With exceptions turned off, text that is not JSON comes back as a discarded value, not
        // as nullopt.
        return nlohmann::json::parse(*reply, nullptr, false);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>(clock);
    std::shared_ptr<ChannelMaker> maker = std::make_shared<ChannelMaker>();
    TempFolder resources; // where received resources land
    // The initialiser reads resources.path, so resources has to be declared before the server.
    std::shared_ptr<TNServer> server = std::make_shared<TNServer>(
        TNPeerID("Test Mac"), "_tarnivo._tcp",
        [this] {
            auto parameters = testParameters();
            parameters.resourceFolder = resources.path;
            return parameters;
        }(),
        std::make_shared<FakeAdvertiser>());
    std::vector<std::unique_ptr<PeerTestClient>> clients;
    // Copied before any derived constructor body runs, so routes a derived fixture adds are not in
    // the copy.
    std::map<std::string, NetworkRequestChannel::Handler, std::less<>> savedRoutes =
        NetworkRequestChannel::routeMaps;
};

} // namespace tarnivo::test

/*
 * Tests the object that owns the peer service: its stored identity, its listener and
 * advertisement, its list of links and its status text. Each test starts the shared instance with
 * the fixture's own defaults and notification center, then changes the setting and posts a
 * notification to switch listening on or off. Clients connect to the port the owner reports.
 * Calling start again plays the part of a new launch, because the defaults outlive the instance.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "network/peer/TarnivoNetworking.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_net/TransportTestSupport.h"

using namespace tarnivo;
using namespace tarnivo::test;

namespace {

class TarnivoNetworkingTest : public ::testing::Test {
  protected:
    TarnivoNetworkingTest() { MainQueue::bind(loop); }
    ~TarnivoNetworkingTest() override
    {
        // Links are closed from both ends before the owner is dropped, and the loop runs once more
        // while the main queue is still bound, so work left by the closing can finish. The owner
        // is checked for null because a test may not have started it.
        clients.clear();
        if (TarnivoNetworking::shared)
            TarnivoNetworking::shared->disconnectAllActiveConnections();
        TarnivoNetworking::shared.reset();
        NetworkRequestChannel::routeMaps = savedRoutes;
        SearchManagerForNetworks::activeChannels.clear();
        loop->runUntilIdle();
        MainQueue::unbind();
    }

    void start()
    {
        TarnivoNetworking::Parameters parameters;
        // Defaults and notifications are passed as plain pointers to fixture members, so the owner
        // has to be gone before the fixture's members are. The destructor's reset sees to that.
        parameters.services.defaults = &defaults;
        parameters.transport = testParameters();
        parameters.advertiser = advertiser;
        parameters.notifications = &notifications;
        // Asks for the name when it is needed, so a test changes what the next start sees by
        // assigning computerName.
        parameters.computerName = [this] { return computerName; };
        TarnivoNetworking::startup(parameters);
    }
    void allow(bool allowed)
    {
        // The setting is written before the notification is posted, because the post carries no
        // value and the owner has to find the new one in the defaults.
        defaults.set("allowNetworkSearches", DefaultsValue(allowed));
        notifications.post(std::string(TarnivoNetworking::onOffNotification));
    }
    TarnivoNetworking& owner() { return *TarnivoNetworking::shared; }

    PeerTestClient& connectedClient()
    {
        clients.push_back(std::make_unique<PeerTestClient>(testParameters()));
        auto& client = *clients.back();
        // The wait looks for a list longer than this count. An older link that closes meanwhile
        // would hide the new one, so let closing links leave the list before connecting again.
        std::size_t before = owner().incomingConnections().size();
        EXPECT_TRUE(offMain(
            *loop, [&] { return !client.connect(owner().port()) && !client.sendHello() && client.read(); }));
        EXPECT_TRUE(loop->runUntil([&] {
            return owner().incomingConnections().size() > before &&
                   owner().incomingConnections().back()->sessionState() == TNSessionState::connected;
        }));
        return client;
    }
    std::optional<std::string> request(PeerTestClient& client, const std::string& json)
    {
        return offMain(*loop, [&] { return client.request(json); });
    }

    TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    std::string computerName = "Kim’s Laptop";
    NotificationCenter notifications;
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
    std::shared_ptr<FakeAdvertiser> advertiser = std::make_shared<FakeAdvertiser>();
    std::vector<std::unique_ptr<PeerTestClient>> clients;
    std::map<std::string, NetworkRequestChannel::Handler, std::less<>> savedRoutes =
        NetworkRequestChannel::routeMaps;
};

} // namespace

TEST_F(TarnivoNetworkingTest, TheIdentityIsMadeOnceAndKeptAcrossLaunches)
{
    // Three bytes that are not JSON stand in the identity's place; the start has to replace them
    // with a fresh identity instead of failing.
    defaults.setData(TarnivoNetworking::localPeerIDKey, DefaultsData{'n', 'o', 't'});
    start();
    TNPeerID first = owner().localPeerID();
    EXPECT_EQ(first.displayName, "Kim’s Laptop");
    // Parsing the UUID and writing it in upper case gives the same text, which shows that it is
    // valid and kept in upper case.
    EXPECT_EQ(Uuid::fromString(first.uuid)->toUpperString(), first.uuid);
    auto stored = defaults.data(TarnivoNetworking::localPeerIDKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(nlohmann::json::parse(stored->begin(), stored->end()),
              nlohmann::json({{"uuid", first.uuid}, {"displayName", first.displayName}}));

    // The stored identity wins over the system's current name, so a renamed computer keeps both
    // the UUID and the old display name.
    computerName = "Renamed";
    start();
    EXPECT_EQ(owner().localPeerID().uuid, first.uuid);
    EXPECT_EQ(owner().localPeerID().displayName, first.displayName);

    // A system that gives no name: the process number.
    defaults.removeObject(TarnivoNetworking::localPeerIDKey);
    computerName.clear();
    start();
    EXPECT_EQ(owner().localPeerID().displayName, std::to_string(getpid()));
}

TEST_F(TarnivoNetworkingTest, ListeningAndAdvertisingFollowTheSetting)
{
    start();
    // Port 0 means that nothing listens. The routes are registered by the start all the same,
    // under names without a prefix.
    EXPECT_EQ(owner().port(), 0);
    EXPECT_TRUE(advertiser->asked.empty());
    EXPECT_EQ(NetworkRequestChannel::routeMaps.size(), 14u);
    EXPECT_TRUE(NetworkRequestChannel::routeMaps.contains("StopRequest"));
    EXPECT_FALSE(NetworkRequestChannel::routeMaps.contains("Tarnivo.StopRequest"));

    // The second post finds the service already listening and must change nothing, or the
    // advertiser would have been asked twice.
    allow(true);
    allow(true);
    ASSERT_NE(owner().port(), 0);
    ASSERT_EQ(advertiser->asked.size(), 1u) << "one listener, advertised once";
    EXPECT_EQ(advertiser->asked[0].name, owner().localPeerID().displayName);
    EXPECT_EQ(advertiser->asked[0].type, "_tarnivo._tcp");
    EXPECT_EQ(advertiser->asked[0].port, owner().port());

    // Turning it off withdraws the listener; a device already connected is still served.
    auto& client = connectedClient();
    allow(false);
    EXPECT_EQ(owner().port(), 0);
    // The link has no search session, so 9001 is the expected answer. That an answer comes at all
    // shows that the link outlived the listener.
    auto reply = request(client, R"({"ROUTE":"PollForResultsRequest","ID":"p"})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(nlohmann::json::parse(*reply)["errorCode"], 9001);
}

TEST_F(TarnivoNetworkingTest, DisconnectingAllEndsEveryLinkAndKeepsTheServiceUp)
{
    defaults.set("allowNetworkSearches", DefaultsValue(true));
    start();
    ASSERT_NE(owner().port(), 0);
    for (int i = 0; i < 3; ++i)
        connectedClient();
    // A copy of the list, so the channels can still be examined after the owner has emptied its
    // own.
    auto channels = owner().incomingConnections();
    ASSERT_EQ(channels.size(), 3u);
    owner().disconnectAllActiveConnections();
    // The list is empty as soon as the call returns, while the sessions reach notConnected only as
    // the loop runs. That is why one is checked directly and the other waited for.
    EXPECT_TRUE(owner().incomingConnections().empty());
    EXPECT_TRUE(loop->runUntil([&] {
        return std::all_of(channels.begin(), channels.end(), [](const auto& c) {
            return c->session()->state() == TNSessionState::notConnected;
        });
    }));
    EXPECT_NE(owner().port(), 0);
    connectedClient(); // a device may connect again at once

    // A link the device closes leaves the owner's list.
    clients.back().reset();
    EXPECT_TRUE(loop->runUntil([&] { return owner().incomingConnections().empty(); }));
}

// The pane tells whether the service listens, where, under which name, and its devices.
TEST_F(TarnivoNetworkingTest, TheStatusSaysWhereTheServiceListens)
{
    // Each change of what the text says is told, so an open pane shows it.
    int told = 0;
    // Delivery on the posting thread means the count is already right when the call that posted
    // returns, so it can be checked without running the loop.
    const auto observer = notifications.addObserver(std::string(TarnivoNetworking::statusNotification),
                                                    [&](const Notification&) { ++told; },
                                                    NotificationCenter::Delivery::postingThread);
    start();
    EXPECT_EQ(told, 1); // the start follows the switch
    EXPECT_EQ(owner().statusText(false), "Off");
    allow(true);
    EXPECT_EQ(told, 2);
    // Built after listening has begun, since the port is 0 before that and would not match the
    // text.
    const std::string listening = "On: listening on port " + std::to_string(owner().port()) +
                                  " of every network address as \u201cKim’s Laptop\u201d; ";
    EXPECT_EQ(owner().statusText(false), listening + "no device is paired, 0 connections");
    connectedClient();
    EXPECT_EQ(told, 3);
    // The argument decides the wording about paired devices, and a count of one takes the
    // singular. When the service is off, the argument makes no difference.
    EXPECT_EQ(owner().statusText(true), listening + "devices are paired, 1 connection");
    clients.back().reset();
    EXPECT_TRUE(loop->runUntil([&] { return owner().incomingConnections().empty(); }));
    // The running count is start 1, on 2, link opened 3, link closed 4, off 5. A change told twice
    // or not at all would shift every later number.
    EXPECT_EQ(told, 4);
    allow(false);
    EXPECT_EQ(told, 5);
    EXPECT_EQ(owner().statusText(true), "Off");
    // The observer refers to the local counter, so it must go before the test returns; the
    // fixture's teardown still disconnects the service after that.
    notifications.removeObserver(observer);
}

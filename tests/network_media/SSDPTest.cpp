/*
 * Checks the SSDP service, its multicast endpoint and the test for local senders with real
 * datagrams on loopback and a clock moved by hand. In the fixture one plain socket plays the
 * multicast group and another a searching client, so announcements arrive at the first and replies
 * at the second. A test publishes, pumps the run loop until enough datagrams are in, and compares
 * them as whole strings with the texts built by the helpers. Received datagrams pile up over a
 * test, so waits and indexes count from its start.
 */
#include <gtest/gtest.h>

#include "network/media/MulticastNetworking.h"
#include "network/media/SSDP.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_net/LoopbackSockets.h"
#include "tests/platform_net/SocketAddresses.h"

#include <net/if.h>

namespace tarnivo {
namespace {

const std::string uuid = "5A1F0C2E-0000-4000-8000-00000000ABCD";
const std::string base = "http://192.168.1.20:52100";
// publish is given base alone, so finding this longer address in the datagrams shows that the
// service appends the path itself.
const std::string location = base + "/DeviceDescription.xml";

// The field name is a parameter so that a test can send it in lower case; the blank line at the
// end completes the request.
std::string search(const std::string& target, const std::string& field = "ST")
{
    return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\n" +
           field + ": " + target + "\r\n\r\n";
}

// Each pair holds a target and the USN sent with it. The order counts, since tests compare the
// i-th datagram of a round with the i-th pair. The bare uuid target is its own USN; the others
// append "::" and the target.
const std::vector<std::pair<std::string, std::string>> targets = {
    {"upnp:rootdevice", "uuid:" + uuid + "::upnp:rootdevice"},
    {"uuid:" + uuid, "uuid:" + uuid},
    {"urn:schemas-upnp-org:device:MediaServer:1",
     "uuid:" + uuid + "::urn:schemas-upnp-org:device:MediaServer:1"},
    {"urn:schemas-upnp-org:service:ContentDirectory:1",
     "uuid:" + uuid + "::urn:schemas-upnp-org:service:ContentDirectory:1"},
    {"urn:schemas-upnp-org:service:ConnectionManager:1",
     "uuid:" + uuid + "::urn:schemas-upnp-org:service:ConnectionManager:1"},
};

// Letter case is compared too: a notification spells Cache-Control and Server in mixed case, while
// a reply has them in capitals.
std::string notify(const std::string& nts, const std::pair<std::string, std::string>& target)
{
    return "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nLOCATION: " + location +
           "\r\nCache-Control: max-age=600\r\nServer: UPnP/1.0 DLNADOC/1.50 vantrelle/1.0.0\r\nNTS: " + nts +
           "\r\nUSN: " + target.second + "\r\nNT: " + target.first + "\r\n\r\n";
}

std::string reply(const std::pair<std::string, std::string>& target)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=600\r\nEXT:\r\nLOCATION: " + location +
           "\r\nSERVER: UPnP/1.0 DLNADOC/1.50 vantrelle/1.0.0\r\nST: " + target.first +
           "\r\nUSN: " + target.second + "\r\n\r\n";
}

// The service on loopback: its group is a socket of the test, its endpoint on a free port.
struct SSDPOnLoopback : ::testing::Test {
    // Members are destroyed in reverse order, so the loop, declared first, outlives the sockets
    // and the service.
    test::ScopedRunLoop run;
    test::LoopbackDatagrams group;
    test::LoopbackDatagrams client;
    static NetworkInterface network(const char* address, const char* mask,
                                    unsigned index = test::loopbackIndex())
    {
        return NetworkInterface::networkInterface(
            {"lo", IFF_UP | IFF_RUNNING, test::ipv4(address), test::ipv4(mask), std::nullopt, index});
    }
    // The machine's interfaces as the service sees them, and how often it looked.
    std::vector<NetworkInterface> networks{network("127.0.0.1", "255.0.0.0")};
    int looked = 0;
    // The lambda returns the list as it stands at the time of the call, so a test can swap
    // networks between two searches.
    std::shared_ptr<SSDP> ssdp = std::make_shared<SSDP>(SSDP::Environment{"127.0.0.1", group.port, 0, [this] {
                                                                              ++looked;
                                                                              return networks;
                                                                          }});

    // Stopped here, while the members used by its lambda still exist.
    void TearDown() override { ssdp->stop(); }

    // Pumps the main queue until both sockets hold that many datagrams in all.
    bool waitFor(std::size_t atClient, std::size_t atGroup)
    {
        // Both numbers are running totals and lower bounds: surplus datagrams do not make the wait
        // fail, so a test that allows no extras compares sizes afterwards.
        return run.loop->runUntil([&] {
            client.drain();
            group.drain();
            return client.received.size() >= atClient && group.received.size() >= atGroup;
        });
    }
    std::uint16_t endpointPort() { return ssdp->network()->localPort().value_or(0); }
};

TEST_F(SSDPOnLoopback, AnswersASearchWithFiveRepliesAndThenAnnounces)
{
    ssdp->publish(uuid, base);
    ASSERT_TRUE(waitFor(0, 5));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(group.received[i], notify("ssdp:alive", targets[i]));

    client.sendTo(endpointPort(), search("ssdp:all"));
    // The search brings five replies to the client and a second round of announcements to the
    // group, 5 + 5 = 10.
    ASSERT_TRUE(waitFor(5, 10));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(client.received[i], reply(targets[i]));
        EXPECT_EQ(group.received[5 + i], notify("ssdp:alive", targets[i]));
        EXPECT_TRUE(client.received[i].ends_with("\r\n\r\n"));
    }

    ssdp->byebye();
    ASSERT_TRUE(waitFor(5, 15));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(group.received[10 + i], notify("ssdp:byebye", targets[i]));
}

// Replies go only to senders on a network of the interface that heard them, or anyone could aim ten
// datagrams at a third party with one forged search.
TEST_F(SSDPOnLoopback, AnswersOnlySendersOnANetworkOfTheInterfaceThatHeardThem)
{
    ssdp->publish(uuid, base);
    ASSERT_TRUE(waitFor(0, 5));
    // The sender's network belongs to another interface than the one that heard it.
    networks = {network("192.168.1.20", "255.255.255.0"), network("127.0.0.2", "255.255.255.255"),
                network("127.0.0.1", "255.0.0.0", test::loopbackIndex() + 100)};
    client.sendTo(endpointPort(), search("ssdp:all"));
    // An unanswered search leaves no datagram to wait for, so the look itself is awaited. Swapping
    // the list sooner could let the first search be judged by the second list.
    ASSERT_TRUE(run.loop->runUntil([&] { return looked == 1; }));
    networks = {network("127.0.0.1", "255.255.255.255")};
    client.sendTo(endpointPort(), search("ssdp:all"));
    // Both searches handled and the second answered: whatever the first caused was sent before byebye.
    ASSERT_TRUE(run.loop->runUntil([&] { return looked == 2; }));
    ASSERT_TRUE(waitFor(5, 10));
    ssdp->byebye();
    ASSERT_TRUE(waitFor(5, 15));
    // Had the first search been answered too, the client would hold ten replies, and index 10 of
    // the group would be another ssdp:alive.
    EXPECT_EQ(client.received.size(), 5u);
    EXPECT_EQ(group.received[10], notify("ssdp:byebye", targets[0]));
}

TEST(NetworkingSupport, ASenderIsLocalWhenOnANetworkOfTheInterfaceThatHeardIt)
{
    auto entry = [](unsigned index, std::uint32_t flags, const char* address,
                    std::optional<const char*> mask) {
        return NetworkInterface::networkInterface({"eth" + std::to_string(index), flags, test::ipv4(address),
                                                   mask ? std::optional(test::ipv4(*mask)) : std::nullopt,
                                                   std::nullopt, index});
    };
    const std::uint32_t up = IFF_UP | IFF_RUNNING;
    // Index 2 appears twice because one interface can have several addresses, each with its own
    // network.
    const std::vector<NetworkInterface> table{
        entry(2, up, "192.168.1.20", "255.255.255.0"), entry(2, up, "192.168.9.1", "255.255.255.0"),
        entry(3, IFF_UP, "10.0.0.1", "255.0.0.0"),     entry(4, up, "172.16.0.1", std::nullopt),
        entry(5, up, "192.168.5.1", "255.255.255.0"),
    };
    struct Case {
        std::string sender;
        unsigned heardOn;
        bool local;
    } cases[] = {
        {test::ipv4("192.168.1.77", 5000), 2, true},
        {test::ipv4("192.168.9.5", 5000), 2, true},   // the interface's second network
        {test::ipv4("192.168.1.77", 5000), 5, false}, // another interface's network
        {test::ipv4("192.168.1.77", 5000), 0, false}, // the interface is not known
        {test::ipv4("192.168.1.77", 5000), 9, false}, // nor listed
        {test::ipv4("192.168.2.77", 5000), 2, false},
        {test::ipv4("10.1.2.3", 5000), 3, false},   // up but not running
        {test::ipv4("172.16.0.1", 5000), 4, false}, // no netmask
        {test::ipv6("fe80::1"), 2, false},
        {std::string(4, '\0'), 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkingSupport::isOnNetworkOfInterface(c.sender, c.heardOn, table), c.local)
            << NetworkingSupport::numericHostName(c.sender).value_or("?") << " on " << c.heardOn;
}

TEST_F(SSDPOnLoopback, IgnoresOtherTargetsMethodsAndPartialDatagrams)
{
    ssdp->publish(uuid, base);
    ASSERT_TRUE(waitFor(0, 5));
    // Device type and uuid searches go unanswered although both targets are announced. The rest
    // vary the letter case of target or method, leave the target empty, or lack the closing blank
    // line.
    const std::string ignored[] = {
        search("urn:schemas-upnp-org:device:MediaServer:1"),
        search("uuid:" + uuid),
        search("SSDP:ALL"),
        search(""),
        notify("ssdp:alive", targets[0]),
        "M-SEARCH * HTTP/1.1\r\nST: ssdp:all\r\n",
        "m-search * HTTP/1.1\r\nST: ssdp:all\r\n\r\n",
        "",
    };
    for (const auto& datagram : ignored)
        client.sendTo(endpointPort(), datagram);
    // Datagrams are handled in order: once the answer to this one is in, every earlier one was seen.
    client.sendTo(endpointPort(), search("upnp:rootdevice", "st"));
    ASSERT_TRUE(waitFor(5, 10));
    client.drain();
    EXPECT_EQ(client.received.size(), 5u);
    EXPECT_EQ(client.received[0], reply(targets[0]));
}

TEST_F(SSDPOnLoopback, AnnouncesEveryFiveMinutesFromOneTimer)
{
    // Before the first publish neither a byebye nor a search sends anything; the exact total of 20
    // below leaves no room for it.
    ssdp->byebye();
    ssdp->incomingMessage(search("ssdp:all"), std::string(16, '\0'), 0);
    ssdp->publish(uuid, base);
    // Publishing again announces at once but adds no second timer: 10 + 5 from the tick + 5 from
    // byebye make 20, where two timers would make 25.
    ssdp->publish(uuid, base);
    ASSERT_TRUE(waitFor(0, 10));
    run.clock->advance(SSDP::announceInterval);
    run.loop->runOnce();
    // byebye marks the end of what the tick sent.
    ssdp->byebye();
    ASSERT_TRUE(waitFor(0, 20));
    group.drain();
    ASSERT_EQ(group.received.size(), 20u);
    EXPECT_EQ(group.received[10], notify("ssdp:alive", targets[0]));
    EXPECT_EQ(group.received[15], notify("ssdp:byebye", targets[0]));

    // After stop, a new publish makes a new timer that first fires a full interval after it.
    ssdp->stop();
    run.clock->advance(SSDP::announceInterval - 1);
    ssdp->publish(uuid, base);
    ASSERT_TRUE(waitFor(0, 25));
    run.clock->advance(SSDP::announceInterval - 1);
    run.loop->runOnce();
    ssdp->byebye();
    ASSERT_TRUE(waitFor(0, 30));
    EXPECT_EQ(group.received[25], notify("ssdp:byebye", targets[0]));
    run.clock->advance(1.0);
    run.loop->runOnce();
    ASSERT_TRUE(waitFor(0, 35));
    EXPECT_EQ(group.received[30], notify("ssdp:alive", targets[0]));
}

TEST(MulticastNetworking, SendsToTheGroupOrAGivenHostAndHandsOnWhatItReceives)
{
    test::ScopedRunLoop run;
    test::LoopbackDatagrams group, other;
    MulticastNetworking endpoint("127.0.0.1", group.port, 0);
    // Before listen: the socket is made for the send.
    endpoint.send("to group");
    ASSERT_TRUE(group.waitFor(1));
    EXPECT_EQ(group.received[0], "to group");
    endpoint.send("to other", "127.0.0.1", other.port);
    ASSERT_TRUE(other.waitFor(1));

    test::LoopbackDatagrams fresh;
    MulticastNetworking listening("127.0.0.1", group.port, 0);
    listening.listen();
    std::vector<std::string> heard;
    unsigned heardOn = 0;
    // The handler is set before the datagram is sent, so nothing can arrive without a listener.
    // The interface index it gets is what a check for local senders needs.
    listening.setListenHandler([&](const std::string& data, const std::string&, unsigned interfaceIndex) {
        heard.push_back(data);
        heardOn = interfaceIndex;
    });
    fresh.sendTo(listening.localPort().value_or(0), "hello");
    ASSERT_TRUE(run.loop->runUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0], "hello");
    EXPECT_EQ(heardOn, test::loopbackIndex());
}

} // namespace
} // namespace tarnivo

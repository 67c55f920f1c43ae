/*
 * Feeds hand-made interface tables to NetworkingSupport and checks which entries its filters keep
 * and which single IPv4 interface it picks. Addresses are raw socket address structures held in
 * strings, so no test depends on the machine's real interfaces. The last test reads host and port
 * from such strings, including ones cut short.
 */
#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <gtest/gtest.h>

#include "tests/platform_net/SocketAddresses.h"

#include "network/media/NetworkingSupport.h"

namespace tarnivo {
namespace {

// Both flags are required: the table below has an entry with IFF_UP alone, and it is not chosen.
constexpr std::uint32_t upAndRunning = IFF_UP | IFF_RUNNING;

using test::ipv4;
using test::ipv6;

std::string linkLayer()
{
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    // The length is passed explicitly because the structure contains zero bytes, at which a plain
    // C string would end.
    return std::string(reinterpret_cast<const char*>(&address), sizeof address);
}

InterfaceAddress entry(std::string name, std::uint32_t flags, std::string address)
{
    return InterfaceAddress{std::move(name), flags, std::move(address), std::nullopt, std::nullopt};
}

// Joins name and host with a space, so an entry without a numeric host shows as its name and a
// trailing space, such as "en6 ".
std::vector<std::string> names(const std::vector<NetworkInterface>& list)
{
    std::vector<std::string> out;
    for (const auto& i : list)
        out.push_back(i.ifa_name + " " + i.numericHostName);
    return out;
}

TEST(NetworkingSupport, ChoosesTheFirstUsefulIPv4PreferringNamesThatAreNotWiFiOrCellular)
{
    // The first useful IPv4 entry that is neither Wi-Fi nor cellular wins; if there is none, the
    // first useful IPv4 entry does. With pdp_ip0 and en0 both are of the avoided kinds, so pdp_ip0
    // is chosen for its place in the table. The name en0 must match whole, as en0x counts as an
    // ordinary interface.
    struct Case {
        std::string what;
        std::vector<InterfaceAddress> table;
        std::optional<std::string> chosen;
    } cases[] = {
        {"a second interface wins over en0",
         {entry("lo0", upAndRunning | IFF_LOOPBACK, ipv4("127.0.0.1")), entry("en0", upAndRunning, ipv4("192.168.1.20")),
          entry("en1", upAndRunning, ipv4("10.0.0.5"))},
         "en1"},
        {"en0 alone beside an IPv6 awdl0",
         {entry("en0", upAndRunning, ipv4("192.168.1.20")), entry("awdl0", upAndRunning, ipv6("fe80::1"))},
         "en0"},
        {"cellular falls back to the first", {entry("pdp_ip0", upAndRunning, ipv4("10.1.1.1")),
                                              entry("en0", upAndRunning, ipv4("192.168.1.20"))},
         "pdp_ip0"},
        {"en0x is not en0", {entry("en0", upAndRunning, ipv4("192.168.1.20")), entry("en0x", upAndRunning, ipv4("10.0.0.9"))},
         "en0x"},
        {"up but not running, or loopback", {entry("en2", IFF_UP, ipv4("10.0.0.2")),
                                             entry("en3", upAndRunning | IFF_LOOPBACK, ipv4("10.0.0.3"))},
         std::nullopt},
        {"link-local IPv4 dropped", {entry("en5", upAndRunning, ipv4("169.254.7.9"))}, std::nullopt},
        {"empty list", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto chosen = NetworkingSupport::firstIP4InterfaceProbablyPhysical(NetworkingSupport::allInterfaces(c.table));
        EXPECT_EQ(chosen ? std::optional(chosen->ifa_name) : std::nullopt, c.chosen);
    }
}

TEST(NetworkingSupport, FiltersKeepOrderAndFamilies)
{
    const auto all = NetworkingSupport::allInterfaces({
        entry("lo0", upAndRunning | IFF_LOOPBACK, ipv4("127.0.0.1")),
        entry("en0", upAndRunning, ipv4("192.168.1.20")),
        entry("en5", upAndRunning, ipv6("fe80::1")),
        entry("en5", upAndRunning, ipv4("169.254.7.9")),
        entry("en6", upAndRunning, linkLayer()),
        entry("en1", upAndRunning, ipv4("10.0.0.5")),
    });
    // Loopback and the 169.254 address are dropped, but link-local IPv6 and the link-layer entry
    // stay. Being useful therefore does not imply having an IP address.
    EXPECT_EQ(names(NetworkingSupport::usefulInterfaces(all)),
              (std::vector<std::string>{"en0 192.168.1.20", "en5 fe80::1", "en6 ", "en1 10.0.0.5"}));
    EXPECT_EQ(names(NetworkingSupport::ip4s(all)), (std::vector<std::string>{"en0 192.168.1.20", "en1 10.0.0.5"}));
    // allInterfaces keeps every entry in table order, loopback included, so en0 is at position 1.
    EXPECT_EQ(all[1].debugDescription(), "[\"192.168.1.20\", \"en0\", \"2\"]");
    EXPECT_TRUE(all[1].isProbablyWiFi());
    EXPECT_TRUE(NetworkInterface{"awdl1"}.isProbablyWiFi());
    EXPECT_TRUE(NetworkInterface{"pdp_ip1"}.isProbablyCellular());
}

TEST(NetworkingSupport, SenderAddressesFromASocket)
{
    const std::string address = ipv4("10.0.0.5", 1900);
    EXPECT_EQ(NetworkingSupport::numericHostName(address), "10.0.0.5");
    EXPECT_EQ(NetworkingSupport::port(address), 1900);
    // An IPv4 socket address takes 16 bytes; with 15 there is no result at all.
    EXPECT_EQ(NetworkingSupport::numericHostName(address.substr(0, 15)), std::nullopt);
    EXPECT_EQ(NetworkingSupport::port(address.substr(0, 15)), std::nullopt);
    // An IPv6 socket address takes 28 bytes, with the address itself at bytes 8 to 23. Cut at 20
    // it is incomplete, and the result is an empty string, unlike the missing value for the short
    // IPv4 case.
    EXPECT_EQ(NetworkingSupport::numericHostName(ipv6("fe80::1").substr(0, 20)), "");
}

} // namespace
} // namespace tarnivo

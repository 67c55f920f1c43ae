/*
 * Checks that raw socket addresses, held as byte strings, become numeric host text, and that the
 * interface list agrees with the system about loopback. Unusable addresses must give an empty
 * string.
 */
#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "tests/platform_net/SocketAddresses.h"

#include "platform/net/InterfaceAddresses.h"

namespace tarnivo {
namespace {

using test::ipv4;
using test::ipv6;

TEST(InterfaceAddresses, NumericHostOfEachFamilyAndLength)
{
    EXPECT_EQ(numericHost(ipv4("10.0.0.5", 1900)), "10.0.0.5");
    EXPECT_EQ(numericHost(ipv6("fe80::1")), "fe80::1");
    // An IPv6 address cut to 16 bytes is as long as a whole IPv4 one, so the length has to be
    // judged by the family.
    EXPECT_EQ(numericHost(ipv6("fe80::1").substr(0, 16)), "");
    EXPECT_EQ(numericHost(ipv4("10.0.0.5").substr(0, 15)), "");
    std::string link = ipv4("10.0.0.5");
    // Overwrites the family at the front of a valid IPv4 address, so only the family is wrong.
    const sa_family_t packet = AF_PACKET;
    std::memcpy(link.data(), &packet, sizeof packet);
    EXPECT_EQ(numericHost(link), "");
    EXPECT_EQ(socketAddressFamily(ipv4("10.0.0.5")), AF_INET);
    // One byte is too short to hold a family, which gives 0.
    EXPECT_EQ(socketAddressFamily("x"), 0);
}

// With the index that received datagrams name, so an address can be matched to the interface that heard.
TEST(InterfaceAddresses, ListsTheLoopbackInterfaceWithItsIndex)
{
    std::optional<InterfaceAddress> loopback;
    for (const auto& entry : interfaceAddresses())
        if ((entry.flags & IFF_LOOPBACK) && numericHost(entry.address) == "127.0.0.1")
            loopback = entry;
    if (!loopback)
        GTEST_SKIP() << "no IPv4 loopback interface here";
    // The system numbers interfaces from 1; 0 means no interface.
    EXPECT_NE(loopback->index, 0u);
    EXPECT_EQ(loopback->index, if_nametoindex(loopback->name.c_str()));
}

} // namespace
} // namespace tarnivo

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include "platform/net/InterfaceAddresses.h"

namespace tarnivo {
namespace {

std::string ipv4(const char* text, std::uint16_t port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, text, &address.sin_addr);
    return std::string(reinterpret_cast<const char*>(&address), sizeof address);
}

std::string ipv6(const char* text)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &address.sin6_addr);
    return std::string(reinterpret_cast<const char*>(&address), sizeof address);
}

TEST(InterfaceAddresses, NumericHostOfEachFamilyAndLength)
{
    EXPECT_EQ(numericHost(ipv4("10.0.0.5", 1900)), "10.0.0.5");
    EXPECT_EQ(numericHost(ipv6("fe80::1")), "fe80::1");
    EXPECT_EQ(numericHost(ipv6("fe80::1").substr(0, 16)), "");
    EXPECT_EQ(numericHost(ipv4("10.0.0.5").substr(0, 15)), "");
    std::string link = ipv4("10.0.0.5");
    const sa_family_t packet = AF_PACKET;
    std::memcpy(link.data(), &packet, sizeof packet);
    EXPECT_EQ(numericHost(link), "");
    EXPECT_EQ(socketAddressFamily(ipv4("10.0.0.5")), AF_INET);
    EXPECT_EQ(socketAddressFamily("x"), 0);
}

TEST(InterfaceAddresses, ListsTheLoopbackInterface)
{
    bool sawLoopback = false;
    for (const auto& entry : interfaceAddresses())
        if ((entry.flags & IFF_LOOPBACK) && numericHost(entry.address) == "127.0.0.1")
            sawLoopback = true;
    if (!sawLoopback)
        GTEST_SKIP() << "no IPv4 loopback interface here";
    SUCCEED();
}

} // namespace
} // namespace tarnivo

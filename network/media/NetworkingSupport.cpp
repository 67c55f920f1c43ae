/*
 * Turns the system's address entries into NetworkInterface values and narrows them step by step:
 * entries with an address, then useful ones, then IPv4, then one preferred entry. The same values
 * decide whether a sender is on the network of the interface that heard it. Socket addresses stay
 * raw bytes throughout, so each reader checks the length before copying them into a system
 * structure.
 */
#include "network/media/NetworkingSupport.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tarnivo {

NetworkInterface NetworkInterface::networkInterface(const InterfaceAddress& entry)
{
    return NetworkInterface{entry.name,    entry.flags,       entry.address,
                            entry.netmask, entry.destination, numericHost(entry.address),
                            entry.index};
}

bool NetworkInterface::isUpAndRunning() const
{
    return (ifa_flags & IFF_UP) && (ifa_flags & IFF_RUNNING);
}

bool NetworkInterface::isLoopback() const
{
    return ifa_flags & IFF_LOOPBACK;
}

bool NetworkInterface::isLinkLocalAddress() const
{
    // Covers IPv4 only: an IPv6 link-local address gives false here and so passes
    // usefulInterfaces.
    return family() == AF_INET && numericHostName.starts_with("169.254.");
}

bool NetworkInterface::isProbablyWiFi() const
{
    return ifa_name == "en0" || ifa_name.starts_with("awdl");
}

bool NetworkInterface::isProbablyCellular() const
{
    return ifa_name.starts_with("pdp_ip");
}

bool NetworkInterface::isProbablyPhysical() const
{
    // Decided by exclusion from the name tests: en1 counts as physical, en0 does not.
    return !isProbablyWiFi() && !isProbablyCellular();
}

namespace {

std::optional<std::uint32_t> ipv4Of(std::string_view address)
{
    // The length check must come before the copy, which reads a whole sockaddr_in. The result is
    // in host byte order.
    if (address.size() < sizeof(sockaddr_in) || socketAddressFamily(address) != AF_INET)
        return std::nullopt;
    sockaddr_in in;
    std::memcpy(&in, address.data(), sizeof in);
    return ntohl(in.sin_addr.s_addr);
}

} // namespace

bool NetworkInterface::isOnNetwork(std::string_view address) const
{
    const auto own = ipv4Of(ifa_addr);
    const auto host = ipv4Of(address);
    // A netmask's family may be left unset by the system: read its bits whatever it says.
    std::optional<std::uint32_t> mask;
    if (ifa_netmask && ifa_netmask->size() >= sizeof(sockaddr_in)) {
        sockaddr_in in;
        std::memcpy(&in, ifa_netmask->data(), sizeof in);
        mask = ntohl(in.sin_addr.s_addr);
    }
    return own && host && mask && (*own & *mask) == (*host & *mask);
}

std::string NetworkInterface::debugDescription() const
{
    return "[\"" + numericHostName + "\", \"" + ifa_name + "\", \"" + std::to_string(family()) + "\"]";
}

namespace NetworkingSupport {

std::vector<NetworkInterface> allInterfaces(const std::vector<InterfaceAddress>& entries)
{
    std::vector<NetworkInterface> out;
    // Entries without an address are dropped, since the family and the host text are both derived
    // from it.
    for (const auto& entry : entries)
        if (!entry.address.empty())
            out.push_back(NetworkInterface::networkInterface(entry));
    return out;
}

std::vector<NetworkInterface> allInterfaces()
{
    return allInterfaces(interfaceAddresses());
}

std::vector<NetworkInterface> usefulInterfaces(const std::vector<NetworkInterface>& all)
{
    std::vector<NetworkInterface> out;
    for (const auto& entry : all)
        if (entry.isUpAndRunning() && !entry.isLoopback() && !entry.isLinkLocalAddress())
            out.push_back(entry);
    return out;
}

std::vector<NetworkInterface> ip4s(const std::vector<NetworkInterface>& all)
{
    std::vector<NetworkInterface> out;
    // Filters through usefulInterfaces itself, so callers can pass the unfiltered list. The
    // system's order is kept.
    for (const auto& entry : usefulInterfaces(all))
        if (entry.family() == AF_INET)
            out.push_back(entry);
    return out;
}

std::optional<NetworkInterface> firstIP4InterfaceProbablyPhysical(const std::vector<NetworkInterface>& all)
{
    const auto candidates = ip4s(all);
    if (candidates.empty())
        return std::nullopt;
    // List order decides among equals. Given en0 and then en1, en1 is returned; given en0 alone,
    // the loop finds nothing and en0 is returned as the first candidate.
    for (const auto& entry : candidates)
        if (entry.isProbablyPhysical())
            return entry;
    return candidates.front();
}

std::optional<NetworkInterface> firstIP4InterfaceProbablyPhysical()
{
    return firstIP4InterfaceProbablyPhysical(allInterfaces());
}

bool isOnNetworkOfInterface(std::string_view address, unsigned interfaceIndex,
                            const std::vector<NetworkInterface>& all)
{
    // One interface can have several entries with the same index, one for each address, so a match
    // on any of them is enough.
    return interfaceIndex != 0 && std::any_of(all.begin(), all.end(), [&](const NetworkInterface& entry) {
               return entry.interfaceIndex == interfaceIndex && entry.isUpAndRunning() &&
                      entry.isOnNetwork(address);
           });
}

std::optional<std::string> numericHostName(std::string_view address)
{
    if (address.size() < sizeof(sockaddr))
        return std::nullopt;
    return numericHost(address);
}

std::optional<std::uint16_t> port(std::string_view address)
{
    if (address.size() < sizeof(sockaddr_in))
        return std::nullopt;
    // The port sits at the same offset in IPv4 and IPv6 socket addresses, so one structure serves
    // for both.
    sockaddr_in in;
    std::memcpy(&in, address.data(), sizeof in);
    return ntohs(in.sin_port);
}

} // namespace NetworkingSupport

} // namespace tarnivo

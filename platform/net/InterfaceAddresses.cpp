/*
 * Copies the system's interface addresses into records that own their bytes, and reads a family or
 * a numeric host back out of such bytes. The addresses travel as raw strings, so the family at
 * their start decides how many bytes count, both when copying and when reading. The functions
 * share no state.
 */
#include "platform/net/InterfaceAddresses.h"

#include <array>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace tarnivo {

namespace {

// The system's list gives no length, so the family decides it: 16 bytes for IPv4, 28 for IPv6. An
// unlisted family is cut to the generic sockaddr.
std::size_t familyLength(int family)
{
    switch (family) {
    case AF_INET: return sizeof(sockaddr_in);
    case AF_INET6: return sizeof(sockaddr_in6);
    case AF_PACKET: return sizeof(sockaddr_ll);
    default: return sizeof(sockaddr);
    }
}

std::string bytesOf(const sockaddr* address)
{
    return std::string(reinterpret_cast<const char*>(address), familyLength(address->sa_family));
}

} // namespace

std::vector<InterfaceAddress> interfaceAddresses()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    std::vector<InterfaceAddress> out;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr)
            continue;
        InterfaceAddress record;
        record.name = entry->ifa_name ? entry->ifa_name : "";
        record.flags = entry->ifa_flags;
        record.index = if_nametoindex(record.name.c_str());
        record.address = bytesOf(entry->ifa_addr);
        if (entry->ifa_netmask)
            record.netmask = bytesOf(entry->ifa_netmask);
        // On Linux this field shares a union with ifa_dstaddr: it is the broadcast address, or the
        // other end of a point-to-point link.
        if (entry->ifa_broadaddr)
            record.destination = bytesOf(entry->ifa_broadaddr);
        out.push_back(std::move(record));
    }
    freeifaddrs(list);
    return out;
}

int socketAddressFamily(std::string_view address)
{
    if (address.size() < sizeof(sa_family_t))
        return 0;
    sa_family_t family;
    // Copied rather than cast, because a string_view's bytes need not be aligned for the type.
    std::memcpy(&family, address.data(), sizeof family);
    return family;
}

std::string numericHost(std::string_view address)
{
    const int family = socketAddressFamily(address);
    if (family != AF_INET && family != AF_INET6)
        return {};
    const std::size_t length = familyLength(family);
    // Bytes beyond the family's length are ignored; fewer would make the copy below read past the
    // view.
    if (address.size() < length)
        return {};
    sockaddr_storage storage{};
    std::memcpy(&storage, address.data(), length);
    std::array<char, NI_MAXHOST> host{};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&storage), static_cast<socklen_t>(length), host.data(),
                    host.size(), nullptr, 0, NI_NUMERICHOST) != 0)
        return {};
    return host.data();
}

} // namespace tarnivo

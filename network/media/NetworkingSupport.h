#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/InterfaceAddresses.h"

namespace tarnivo {

// One address entry of the machine's interface list. Addresses are the system's socket-address bytes.
struct NetworkInterface {
    std::string ifa_name;
    std::uint32_t ifa_flags = 0;
    std::string ifa_addr;
    std::optional<std::string> ifa_netmask;
    // (ifa_dstaddr is a macro of the system's header.)
    std::optional<std::string> ifa_destaddr;
    std::string numericHostName;
    // The interface's index (0: not known).
    unsigned interfaceIndex = 0;

    static NetworkInterface networkInterface(const InterfaceAddress& entry);

    int family() const { return socketAddressFamily(ifa_addr); }
    bool isUpAndRunning() const;
    bool isLoopback() const;
    bool isLinkLocalAddress() const;
    bool isProbablyWiFi() const;
    bool isProbablyCellular() const;
    bool isProbablyPhysical() const;
    // Whether an IPv4 socket address lies on this IPv4 entry's network (its address under its netmask).
    bool isOnNetwork(std::string_view address) const;
    std::string debugDescription() const;
};

// Which local IPv4 address the media server offers. Every member reads the system's list anew; the
// forms that take a list work on the one given.
namespace NetworkingSupport {

std::vector<NetworkInterface> allInterfaces();
std::vector<NetworkInterface> allInterfaces(const std::vector<InterfaceAddress>& entries);
std::vector<NetworkInterface> usefulInterfaces(const std::vector<NetworkInterface>& all);
std::vector<NetworkInterface> ip4s(const std::vector<NetworkInterface>& all);
std::optional<NetworkInterface> firstIP4InterfaceProbablyPhysical(const std::vector<NetworkInterface>& all);
std::optional<NetworkInterface> firstIP4InterfaceProbablyPhysical();

// Whether a sender's socket address lies on a network of the interface that heard it (an entry of that
// index that is up): only such senders are answered, so the server cannot be made to send to a third
// party elsewhere. An interface index of 0 (not known) is never on one.
bool isOnNetworkOfInterface(std::string_view address, unsigned interfaceIndex,
                            const std::vector<NetworkInterface>& all);

// A socket address as received from a socket: absent when shorter than 16 bytes, else its numeric
// host text (empty for other families and on error).
std::optional<std::string> numericHostName(std::string_view address);
// The port of an IPv4 or IPv6 socket address, in host order; absent when too short.
std::optional<std::uint16_t> port(std::string_view address);

} // namespace NetworkingSupport

} // namespace tarnivo

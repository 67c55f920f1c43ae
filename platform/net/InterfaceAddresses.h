#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// One entry of the system's interface-address list. Addresses are socket addresses as the system
// gives them (sockaddr bytes: the family in the first two bytes, then for IPv4 and IPv6 the port).
struct InterfaceAddress {
    std::string name;
    std::uint32_t flags = 0;
    std::string address;
    std::optional<std::string> netmask;
    std::optional<std::string> destination;
    // The interface's index, as received datagrams name it; 0 when the system gives none.
    unsigned index = 0;
};

// Every entry that has an address, in the system's order; empty when the list cannot be read.
std::vector<InterfaceAddress> interfaceAddresses();

// The family of a socket address; 0 when it is too short to hold one.
int socketAddressFamily(std::string_view address);
// The numeric host text (getnameinfo, numeric host) of an IPv4 or IPv6 socket address that is long
// enough for its family; empty for other families, short addresses and errors.
std::string numericHost(std::string_view address);

} // namespace tarnivo

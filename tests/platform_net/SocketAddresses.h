#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <net/if.h>
#include <netinet/in.h>
#include <string>

namespace tarnivo::test {

// Socket addresses as the system gives them, from numeric text.
inline std::string ipv4(const char* text, std::uint16_t port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, text, &address.sin_addr);
    return std::string(reinterpret_cast<const char*>(&address), sizeof address);
}

inline std::string ipv6(const char* text)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &address.sin6_addr);
    return std::string(reinterpret_cast<const char*>(&address), sizeof address);
}

// The index of the interface that receives datagrams sent to 127.0.0.1.
inline unsigned loopbackIndex()
{
    return if_nametoindex("lo");
}

} // namespace tarnivo::test

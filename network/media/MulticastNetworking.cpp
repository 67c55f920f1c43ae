/*
 * Runs one UDP socket, created by the first listen or send and kept in a locked pointer that the
 * other methods copy before use. Received datagrams pass from the socket's callback to a shared
 * handler cell, which setListenHandler can refill while the socket is running. Destroying the
 * object closes the socket.
 */
#include "network/media/MulticastNetworking.h"

#include <cstdio>

#include "platform/net/UdpSocket.h"

namespace tarnivo {

// An absent bind port falls back to the group port, while a given 0 is kept. The handler starts as
// a no-op because calling an empty std::function would throw.
MulticastNetworking::MulticastNetworking(std::string addr, std::uint16_t port, std::optional<std::uint16_t> bindPort)
    : addr(std::move(addr)), port(port), bindPort(bindPort.value_or(port)),
      listenHandler(
          std::make_shared<Locked<ListenHandler>>([](const std::string&, const std::string&, unsigned) {}))
{
}

MulticastNetworking::~MulticastNetworking()
{
    stop();
}

void MulticastNetworking::setupSocket()
{
    socket.access([&](std::shared_ptr<UdpSocket>& current) {
        if (current)
            return;
        // The callback captures the handler cell and not this, so it does not depend on the
        // object's lifetime. It reads the cell for each datagram.
        current = UdpSocket::make(
            [handler = listenHandler](std::string data, std::string from, unsigned interfaceIndex) {
                handler->value()(data, from, interfaceIndex);
            },
            [](std::string description) {
                const std::string line = "\"UDP send error: " + description + "\"\n";
                std::fwrite(line.data(), 1, line.size(), stdout);
                std::fflush(stdout);
            });
    });
}

void MulticastNetworking::listen()
{
    setupSocket();
    const auto current = socket.value();
    if (!current)
        return;
    current->bind(bindPort);
    current->joinGroup(addr);
    current->beginReceiving();
}

void MulticastNetworking::setListenHandler(ListenHandler handler)
{
    listenHandler->access([&](ListenHandler& stored) { stored = std::move(handler); });
}

void MulticastNetworking::send(std::string data, std::optional<std::string> host,
                               std::optional<std::uint16_t> destinationPort)
{
    setupSocket();
    if (const auto current = socket.value())
        current->send(std::move(data), host.value_or(addr), destinationPort.value_or(port));
}

void MulticastNetworking::stop()
{
    if (const auto current = socket.value())
        current->close();
}

std::optional<std::uint16_t> MulticastNetworking::localPort() const
{
    // The copied pointer keeps the socket alive during the query.
    const auto current = socket.read([](const std::shared_ptr<UdpSocket>& s) { return s; });
    return current ? current->localPort() : std::nullopt;
}

} // namespace tarnivo

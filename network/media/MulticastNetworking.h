#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Locked.h"

namespace tarnivo {

class UdpSocket;

// The UDP endpoint of SSDP: a member of one multicast group that hands every datagram it receives,
// with the sender's socket address and the receiving interface's index (0: not known), to one handler
// on the main queue, and sends to the group or to a given host and port.
class MulticastNetworking {
  public:
    using ListenHandler =
        std::function<void(const std::string& data, const std::string& fromAddress, unsigned interfaceIndex)>;

    // Binds `port` unless another `bindPort` is given (0: any free port).
    MulticastNetworking(std::string addr, std::uint16_t port, std::optional<std::uint16_t> bindPort = std::nullopt);
    ~MulticastNetworking();
    MulticastNetworking(const MulticastNetworking&) = delete;
    MulticastNetworking& operator=(const MulticastNetworking&) = delete;

    const std::string addr;
    const std::uint16_t port;

    // Binds on all local addresses, joins the group and receives; each step that fails is skipped
    // silently.
    void listen();
    void setListenHandler(ListenHandler handler);
    // To the group unless a host and port are given.
    void send(std::string data, std::optional<std::string> host = std::nullopt,
              std::optional<std::uint16_t> destinationPort = std::nullopt);
    // Closes the socket: nothing more is received, and the port is free again.
    void stop();
    // The port the socket is bound to, once it is.
    std::optional<std::uint16_t> localPort() const;

  private:
    void setupSocket();
    const std::uint16_t bindPort;
    Locked<std::shared_ptr<UdpSocket>> socket;
    std::shared_ptr<Locked<ListenHandler>> listenHandler;
};

} // namespace tarnivo

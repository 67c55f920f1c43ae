#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

// An IPv4 UDP socket that receives continuously and sends without waiting. What it reports reaches
// its handlers on the main queue, and never after close() or once the socket is gone.
class UdpSocket : public std::enable_shared_from_this<UdpSocket> {
  public:
    // A datagram, the sender's socket address (a sockaddr_in, as the system gives it) and the index of
    // the interface that received it (0 when the system did not say).
    using ReceiveHandler =
        std::function<void(std::string datagram, std::string senderAddress, unsigned interfaceIndex)>;
    using SendErrorHandler = std::function<void(std::string description)>;

    static std::shared_ptr<UdpSocket> make(ReceiveHandler onReceive, SendErrorHandler onSendError);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // On all local addresses; 0: any free port. False on failure.
    bool bind(std::uint16_t port);
    // Joins an IPv4 multicast group on the system's default interface.
    bool joinGroup(const std::string& group);
    bool beginReceiving();
    // To a numeric IPv4 address; a failure reaches the send-error handler.
    void send(std::string datagram, const std::string& host, std::uint16_t port);
    std::optional<std::uint16_t> localPort() const;
    // Closes the socket at once (its port is free when this returns).
    void close();

    struct Impl;

  private:
    explicit UdpSocket(std::unique_ptr<Impl> impl);
    void receiveNext();
    void reportSendError(std::string description);
    std::unique_ptr<Impl> impl;
};

} // namespace tarnivo

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/TcpConnection.h"

namespace tarnivo {

// A TCP listener on one local address and port (0: any free port). Its state reports and new
// connections arrive on its own serial strand.
class TcpListener : public std::enable_shared_from_this<TcpListener> {
  public:
    enum class State { ready, failed, cancelled };

    // Absent when `address` is not a numeric IPv4 or IPv6 address.
    static std::shared_ptr<TcpListener> make(const std::string& address, std::uint16_t port);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Set both before start().
    void setNewConnectionHandler(std::function<void(std::shared_ptr<TcpConnection>)> handler);
    void setStateUpdateHandler(std::function<void(State)> handler);
    // Binds and listens; reports ready (then accepts) or failed (the port is taken, for example).
    void start();
    // The bound port once ready.
    std::optional<std::uint16_t> port() const;
    void cancel();

    struct Impl;

  private:
    explicit TcpListener(std::unique_ptr<Impl> impl);
    void accept();
    std::unique_ptr<Impl> impl;
};

} // namespace tarnivo

/*
 * Listens on one endpoint and turns each incoming socket into a TcpConnection. start() opens,
 * binds and listens on the strand and reports the outcome; accept() then renews itself after each
 * connection or, on error, after a pause. The pending accept or pause holds the listener, so once
 * it accepts, cancel() is what ends it, not dropping the pointer.
 */
#include "platform/net/TcpListener.h"

#include <atomic>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "platform/net/NetIo.h"
#include "platform/net/TcpSocket.h"

namespace tarnivo {

namespace asio = boost::asio;

// Apart from boundPort, which port() may read from other threads, the changing state is touched on
// the strand once start() has been called.
struct TcpListener::Impl {
    Impl(asio::ip::tcp::endpoint endpoint)
        : strand(asio::make_strand(netIoContext())), acceptor(strand), endpoint(endpoint)
    {
    }
    TcpConnection::Socket::Strand strand;
    asio::ip::tcp::acceptor acceptor;
    asio::ip::tcp::endpoint endpoint;
    std::function<void(std::shared_ptr<TcpConnection>)> connectionHandler;
    std::function<void(State)> stateHandler;
    std::atomic<int> boundPort{-1};
    bool cancelled = false;
};

std::shared_ptr<TcpListener> TcpListener::make(const std::string& address, std::uint16_t port)
{
    boost::system::error_code code;
    const auto ip = asio::ip::make_address(address, code);
    if (code)
        return nullptr;
    return std::shared_ptr<TcpListener>(new TcpListener(std::make_unique<Impl>(asio::ip::tcp::endpoint(ip, port))));
}

TcpListener::TcpListener(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

TcpListener::~TcpListener() = default;

void TcpListener::setNewConnectionHandler(std::function<void(std::shared_ptr<TcpConnection>)> handler)
{
    impl->connectionHandler = std::move(handler);
}

void TcpListener::setStateUpdateHandler(std::function<void(State)> handler)
{
    impl->stateHandler = std::move(handler);
}

void TcpListener::start()
{
    asio::post(impl->strand, [self = shared_from_this()] {
        Impl& d = *self->impl;
        // A cancel() that ran before this leaves the port unopened.
        if (d.cancelled)
            return;
        boost::system::error_code code;
        d.acceptor.open(d.endpoint.protocol(), code);
        // Each step runs if the ones before it succeeded; the address option has to precede bind
        // to count.
        if (!code)
            d.acceptor.set_option(asio::socket_base::reuse_address(true), code);
        if (!code)
            d.acceptor.bind(d.endpoint, code);
        if (!code)
            d.acceptor.listen(asio::socket_base::max_listen_connections, code);
        if (code) {
            boost::system::error_code ignored;
            d.acceptor.close(ignored);
            if (d.stateHandler)
                d.stateHandler(State::failed);
            return;
        }
        // Stored before ready is reported, so the state handler can already ask for port().
        d.boundPort = d.acceptor.local_endpoint(code).port();
        if (d.stateHandler)
            d.stateHandler(State::ready);
        self->accept();
    });
}

void TcpListener::accept()
{
    auto socket = std::make_unique<TcpConnection::Socket>(asio::make_strand(netIoContext()));
    // Taken before the handler below moves the pointer away; the socket itself stays at its heap
    // address.
    auto& raw = socket->socket;
    impl->acceptor.async_accept(
        raw, asio::bind_executor(impl->strand, [self = shared_from_this(), socket = std::move(socket)](
                                                   const boost::system::error_code& code) mutable {
            Impl& d = *self->impl;
            // The flag covers what operation_aborted misses: an accept that succeeded before the
            // close, or one begun after the ready handler called cancel().
            if (d.cancelled || code == asio::error::operation_aborted)
                return;
            if (!code) {
                if (d.connectionHandler)
                    d.connectionHandler(std::make_shared<TcpConnection>(std::move(socket)));
                return self->accept();
            }
            // Out of descriptors or memory, for example: accept again a moment later, not at once.
            auto pause = std::make_shared<asio::steady_timer>(d.strand, std::chrono::milliseconds(100));
            // cancel() does not stop this timer, so the flag is read when it fires. The handler's
            // copy of pause keeps the timer alive.
            pause->async_wait([self, pause](const boost::system::error_code&) {
                if (!self->impl->cancelled)
                    self->accept();
            });
        }));
}

std::optional<std::uint16_t> TcpListener::port() const
{
    const int port = impl->boundPort.load();
    // An int holds -1 beside the ports from 0 to 65535, so "not bound" needs no second variable.
    if (port < 0)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

void TcpListener::cancel()
{
    asio::dispatch(impl->strand, [self = shared_from_this()] {
        Impl& d = *self->impl;
        d.cancelled = true;
        boost::system::error_code ignored;
        d.acceptor.close(ignored);
        if (d.stateHandler)
            d.stateHandler(State::cancelled);
    });
}

} // namespace tarnivo

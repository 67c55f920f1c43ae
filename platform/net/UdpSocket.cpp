#include "platform/net/UdpSocket.h"

#include <array>
#include <atomic>
#include <mutex>

#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>

#include "core/MainQueue.h"
#include "platform/net/NetIo.h"

namespace tarnivo {

namespace asio = boost::asio;

// Every use of the socket goes under `mutex`: initiations come from callers' threads and from
// completions on the I/O threads, and close() must free the port before it returns.
struct UdpSocket::Impl {
    Impl() : socket(netIoContext()) {}
    std::mutex mutex;
    asio::ip::udp::socket socket;
    std::atomic<bool> closed{false};
    ReceiveHandler onReceive;
    SendErrorHandler onSendError;
    std::array<char, 65536> buffer{};
    asio::ip::udp::endpoint sender;
};

std::shared_ptr<UdpSocket> UdpSocket::make(ReceiveHandler onReceive, SendErrorHandler onSendError)
{
    auto impl = std::make_unique<Impl>();
    impl->onReceive = std::move(onReceive);
    impl->onSendError = std::move(onSendError);
    return std::shared_ptr<UdpSocket>(new UdpSocket(std::move(impl)));
}

UdpSocket::UdpSocket(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

UdpSocket::~UdpSocket()
{
    close();
}

bool UdpSocket::bind(std::uint16_t port)
{
    std::lock_guard lock(impl->mutex);
    if (impl->closed)
        return false;
    boost::system::error_code code;
    if (!impl->socket.is_open())
        impl->socket.open(asio::ip::udp::v4(), code);
    if (!code)
        impl->socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), port), code);
    return !code;
}

bool UdpSocket::joinGroup(const std::string& group)
{
    std::lock_guard lock(impl->mutex);
    boost::system::error_code code;
    const auto address = asio::ip::make_address_v4(group, code);
    if (code || impl->closed || !impl->socket.is_open())
        return false;
    impl->socket.set_option(asio::ip::multicast::join_group(address), code);
    return !code;
}

bool UdpSocket::beginReceiving()
{
    {
        std::lock_guard lock(impl->mutex);
        if (impl->closed || !impl->socket.is_open())
            return false;
    }
    receiveNext();
    return true;
}

void UdpSocket::receiveNext()
{
    std::lock_guard lock(impl->mutex);
    if (impl->closed)
        return;
    std::weak_ptr<UdpSocket> weak = weak_from_this();
    impl->socket.async_receive_from(
        asio::buffer(impl->buffer), impl->sender, [weak](const boost::system::error_code& code, std::size_t count) {
            const auto self = weak.lock();
            if (!self || code == asio::error::operation_aborted)
                return;
            if (!code) {
                std::string datagram;
                std::string sender;
                {
                    std::lock_guard lock(self->impl->mutex);
                    datagram.assign(self->impl->buffer.data(), count);
                    sender.assign(reinterpret_cast<const char*>(self->impl->sender.data()), self->impl->sender.size());
                }
                MainQueue::post([weak, datagram = std::move(datagram), sender = std::move(sender)]() mutable {
                    const auto alive = weak.lock();
                    if (alive && !alive->impl->closed && alive->impl->onReceive)
                        alive->impl->onReceive(std::move(datagram), std::move(sender));
                });
            }
            self->receiveNext();
        });
}

void UdpSocket::reportSendError(std::string description)
{
    MainQueue::post([weak = weak_from_this(), description = std::move(description)]() mutable {
        const auto alive = weak.lock();
        if (alive && !alive->impl->closed && alive->impl->onSendError)
            alive->impl->onSendError(std::move(description));
    });
}

void UdpSocket::send(std::string datagram, const std::string& host, std::uint16_t port)
{
    boost::system::error_code code;
    const auto address = asio::ip::make_address_v4(host, code);
    if (code)
        return reportSendError("not a numeric IPv4 address: " + host);
    std::lock_guard lock(impl->mutex);
    if (impl->closed)
        return;
    if (!impl->socket.is_open())
        impl->socket.open(asio::ip::udp::v4(), code);
    if (code)
        return reportSendError(code.message());
    auto bytes = std::make_shared<std::string>(std::move(datagram));
    impl->socket.async_send_to(asio::buffer(*bytes), asio::ip::udp::endpoint(address, port),
                               [weak = weak_from_this(), bytes](const boost::system::error_code& code, std::size_t) {
                                   const auto self = weak.lock();
                                   if (self && code && code != asio::error::operation_aborted)
                                       self->reportSendError(code.message());
                               });
}

std::optional<std::uint16_t> UdpSocket::localPort() const
{
    std::lock_guard lock(impl->mutex);
    boost::system::error_code code;
    if (impl->closed || !impl->socket.is_open())
        return std::nullopt;
    const auto endpoint = impl->socket.local_endpoint(code);
    if (code)
        return std::nullopt;
    return endpoint.port();
}

void UdpSocket::close()
{
    std::lock_guard lock(impl->mutex);
    impl->closed = true;
    boost::system::error_code ignored;
    impl->socket.close(ignored);
}

} // namespace tarnivo

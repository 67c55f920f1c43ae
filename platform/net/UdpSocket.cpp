/*
 * Sends and receives IPv4 datagrams, handing the received ones and send errors to handlers on the
 * main queue. bind() or the first send() opens the socket; joinGroup() and beginReceiving() need
 * it open already. Receiving is a loop: receiveNext() waits for readability, Impl::receive() reads
 * one datagram, and the next wait begins. The callbacks hold the object weakly, so a pending wait
 * does not keep it alive, and close() ends the loop for good.
 */
#include "platform/net/UdpSocket.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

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
    // Atomic because the main-queue callbacks read it without the mutex.
    std::atomic<bool> closed{false};
    ReceiveHandler onReceive;
    SendErrorHandler onSendError;
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so none is cut short. Reads
    // share it under the mutex and copy the bytes out.
    std::array<char, 65536> buffer{};

    // Opens the socket when it is not yet open. Every datagram then says which interface received it.
    void open(boost::system::error_code& code)
    {
        if (socket.is_open())
            return;
        socket.open(asio::ip::udp::v4(), code);
        const int on = 1;
        if (!code && ::setsockopt(socket.native_handle(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0)
            code = boost::system::error_code(errno, boost::system::system_category());
    }

    struct Datagram {
        std::string data;
        std::string sender;
        unsigned interfaceIndex = 0;
    };
    // One waiting datagram, without blocking; none when there is none. Under `mutex`.
    std::optional<Datagram> receive()
    {
        if (closed || !socket.is_open())
            return std::nullopt;
        sockaddr_in sender{};
        iovec part{buffer.data(), buffer.size()};
        // The CMSG macros read headers in place, so the bytes need the alignment of cmsghdr;
        // CMSG_SPACE counts header and padding.
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(in_pktinfo))> control{};
        msghdr message{};
        message.msg_name = &sender;
        message.msg_namelen = sizeof sender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control.data();
        message.msg_controllen = control.size();
        // The wait can end with nothing left to read, and blocking here would hold the mutex
        // against send() and close().
        const ssize_t count = ::recvmsg(socket.native_handle(), &message, MSG_DONTWAIT);
        // A count of 0 is a real, empty datagram and is delivered.
        if (count < 0)
            return std::nullopt;
        // The sender is the raw sockaddr_in, not text. recvmsg has set msg_namelen to the
        // address's length, capped here at the structure's size.
        Datagram datagram{std::string(buffer.data(), static_cast<std::size_t>(count)),
                          std::string(reinterpret_cast<const char*>(&sender),
                                      std::min<std::size_t>(message.msg_namelen, sizeof sender))};
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                // Copied out, since the control bytes need not be aligned for in_pktinfo. Without
                // such a header the index stays 0.
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                datagram.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
            }
        return datagram;
    }
};

std::shared_ptr<UdpSocket> UdpSocket::make(ReceiveHandler onReceive, SendErrorHandler onSendError)
{
    auto impl = std::make_unique<Impl>();
    // Set before the object is shared and not changed after, so the handlers are read without the
    // mutex.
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
    impl->open(code);
    // Has to come before the first send(), which makes the system bind a port itself. Port 0 takes
    // a free one, which localPort() tells.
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
    // No interface is named, so the system picks the one to join on.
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
    // receiveNext() locks the same non-recursive mutex, so the block above has to release it
    // first.
    receiveNext();
    return true;
}

// Waits for the socket to be readable and reads with recvmsg, which also tells the receiving interface.
void UdpSocket::receiveNext()
{
    std::lock_guard lock(impl->mutex);
    if (impl->closed)
        return;
    std::weak_ptr<UdpSocket> weak = weak_from_this();
    impl->socket.async_wait(asio::ip::udp::socket::wait_read, [weak](const boost::system::error_code& code) {
        const auto self = weak.lock();
        if (!self || code == asio::error::operation_aborted)
            return;
        if (!code) {
            std::optional<Impl::Datagram> datagram;
            {
                std::lock_guard lock(self->impl->mutex);
                datagram = self->impl->receive();
            }
            if (datagram)
                MainQueue::post([weak, datagram = std::move(*datagram)]() mutable {
                    // Checked again on the main queue, so a datagram still queued when close() ran
                    // is dropped.
                    const auto alive = weak.lock();
                    if (alive && !alive->impl->closed && alive->impl->onReceive)
                        alive->impl->onReceive(std::move(datagram.data), std::move(datagram.sender),
                                               datagram.interfaceIndex);
                });
        }
        self->receiveNext();
    });
}

// Takes no lock, so send() can call it while holding the mutex.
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
    impl->open(code);
    if (code)
        return reportSendError(code.message());
    // The asio buffer does not own its bytes; the handler's copy of the pointer keeps them until
    // the send is done.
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
    // Not reset anywhere, so bind() and send() do nothing from here on and cannot reopen the
    // socket. A second close() changes nothing.
    impl->closed = true;
    boost::system::error_code ignored;
    impl->socket.close(ignored);
}

} // namespace tarnivo

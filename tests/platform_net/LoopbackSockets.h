#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/core/SafetyLimit.h"

namespace tarnivo::test {

inline sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

inline int safetyLimitMilliseconds()
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(safetyLimit).count());
}

// A blocking TCP client of a server on 127.0.0.1; every wait gives up at the safety limit.
class LoopbackClient {
  public:
    explicit LoopbackClient(std::uint16_t port) : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_in address = loopbackAddress(port);
        // Without Nagle's delay, small pieces sent one after another leave at once, so a test can
        // hand the server a request in fragments.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("connect failed");
    }
    ~LoopbackClient() { ::close(fd); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end
            // the test process. The kernel may take only part of the bytes, hence the loop.
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // A server may rightly close before it has read everything, so this is no error here;
            // the test judges by the reply.
            if (sent <= 0)
                return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    // Ends this side of the stream: the server reads the end.
    void endSending() { ::shutdown(fd, SHUT_WR); }
    // Everything until the server ends its side.
    std::string readAll()
    {
        std::string out;
        char buffer[65536];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            // The limit applies to each wait, not to the whole reply: every chunk that arrives
            // starts it anew.
            if (::poll(&p, 1, safetyLimitMilliseconds()) <= 0)
                throw std::runtime_error("no end of the reply within the safety limit");
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // A reset ends the reading just like an orderly close, and what came before it is
            // returned.
            if (got <= 0)
                return out;
            out.append(buffer, static_cast<std::size_t>(got));
        }
    }

  private:
    int fd;
};

// A reply as it came: its status line's code, its header lines and the bytes after them.
struct HttpReply {
    int status = 0;
    std::string statusLine;
    std::map<std::string, std::string> headers;
    std::string body;
};

inline std::optional<HttpReply> parseReply(const std::string& raw)
{
    const auto end = raw.find("\r\n\r\n");
    // Without a blank line there is no whole head, which callers see as nullopt.
    if (end == std::string::npos)
        return std::nullopt;
    HttpReply reply;
    std::string_view head(raw.data(), end);
    auto line = [&] {
        const auto stop = head.find("\r\n");
        std::string text(head.substr(0, stop));
        // The last header line has no line break, because head stops before the blank line. The
        // search then finds nothing, the rest is taken as the line, and head becomes empty, which
        // ends the loop below.
        head = stop == std::string_view::npos ? std::string_view() : head.substr(stop + 2);
        return text;
    };
    reply.statusLine = line();
    // In "HTTP/1.1 200 OK" the code begins at offset 9. A status line without a number there makes
    // stoi or substr throw.
    reply.status = std::stoi(reply.statusLine.substr(9, 3));
    while (!head.empty()) {
        const std::string field = line();
        const auto colon = field.find(": ");
        // Names keep their case, and a repeated name keeps its last value. A line without ": "
        // becomes a key with an empty value.
        reply.headers[field.substr(0, colon)] = colon == std::string::npos ? "" : field.substr(colon + 2);
    }
    reply.body = raw.substr(end + 4);
    return reply;
}

// A UDP socket on 127.0.0.1 and a free port.
class LoopbackDatagrams {
  public:
    LoopbackDatagrams() : fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        // Port 0 lets the kernel pick a free one, which getsockname then reads back.
        sockaddr_in address = loopbackAddress(0);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("bind failed");
        port = ntohs(address.sin_port);
    }
    ~LoopbackDatagrams() { ::close(fd); }
    LoopbackDatagrams(const LoopbackDatagrams&) = delete;
    LoopbackDatagrams& operator=(const LoopbackDatagrams&) = delete;

    void sendTo(std::uint16_t destination, std::string_view bytes) const
    {
        const sockaddr_in address = loopbackAddress(destination);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    // Takes every datagram waiting now into `received`.
    void drain()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // Nonblocking, so an empty queue gives -1 and ends the loop. A result of 0 is an empty
            // datagram and is kept.
            if (got < 0)
                return;
            received.emplace_back(buffer, static_cast<std::size_t>(got));
        }
    }
    // Waits (up to the safety limit) until `count` datagrams have come in all.
    bool waitFor(std::size_t count)
    {
        const auto giveUp = std::chrono::steady_clock::now() + safetyLimit;
        // Drains before the first check, so datagrams already waiting count even without a poll.
        // The 50 ms slices let the time limit be looked at regularly.
        for (drain(); received.size() < count; drain()) {
            if (std::chrono::steady_clock::now() >= giveUp)
                return false;
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return true;
    }

    std::uint16_t port = 0;
    // Grows over the life of the socket, so waitFor(2) after one datagram waits for just one more.
    std::vector<std::string> received;

  private:
    int fd;
};

} // namespace tarnivo::test

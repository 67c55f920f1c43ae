#pragma once

// A peer for the transport's tests and benchmarks: a blocking TLS-PSK WebSocket client, and the server
// side's fixture (a headless main queue, a listener on a loopback port).

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <sys/socket.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>

#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/net/TNControl.h"
#include "platform/net/TNNetwork.h"

namespace tarnivo::test {

// Blocking calls, meant to run off the main thread (offMain) while the test pumps the main queue. Every
// read gives up after `limit`, so a fault fails the test instead of hanging it.
class PeerTestClient {
  public:
    struct Message {
        bool text = false;
        std::string bytes;
    };

    explicit PeerTestClient(TNNetwork::Parameters parameters,
                            std::chrono::seconds limit = std::chrono::seconds(120))
        : tls(TNNetwork::transportTLS(parameters, false)), ws(context, *tls), limit(limit)
    {
    }

    // TCP, TLS and the WebSocket handshake.
    boost::system::error_code connect(std::uint16_t port)
    {
        boost::system::error_code ec;
        socket().connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
        if (ec)
            return ec;
        timeval timeout{limit.count(), 0};
        ::setsockopt(socket().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(socket().native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        ws.next_layer().handshake(boost::asio::ssl::stream_base::client, ec);
        if (!ec)
            ws.handshake("127.0.0.1", "/", ec);
        return ec;
    }

    boost::asio::ip::tcp::socket& socket() { return boost::beast::get_lowest_layer(ws); }
    boost::beast::ssl_stream<boost::asio::ip::tcp::socket>& tlsStream() { return ws.next_layer(); }

    boost::system::error_code sendText(const std::string& text)
    {
        boost::system::error_code ec;
        ws.text(true);
        ws.write(boost::asio::buffer(text), ec);
        return ec;
    }

    boost::system::error_code sendBinary(const std::string& bytes)
    {
        boost::system::error_code ec;
        ws.binary(true);
        ws.write(boost::asio::buffer(bytes), ec);
        return ec;
    }

    boost::system::error_code sendHello(const std::string& uuid = "0A0B0C0D-0000-4000-8000-000000000001",
                                        const std::string& name = "Test Device")
    {
        TNControl hello;
        hello.peer = TNPeerID(uuid, name);
        return sendText(hello.encoded());
    }

    // The next message; none when the link ended (`error` says how).
    std::optional<Message> read()
    {
        boost::beast::flat_buffer buffer;
        ws.read(buffer, error);
        if (error)
            return std::nullopt;
        return Message{ws.got_text(), boost::beast::buffers_to_string(buffer.data())};
    }

    // The next binary message, the server's hello skipped.
    std::optional<std::string> readBinary()
    {
        while (auto message = read())
            if (!message->text)
                return message->bytes;
        return std::nullopt;
    }

    // One request as a payload message and the payload of the next binary message.
    std::optional<std::string> request(const std::string& json, char kind = 0)
    {
        if (sendBinary(std::string(1, kind) + json))
            return std::nullopt;
        auto reply = readBinary();
        if (reply && !reply->empty() && (*reply)[0] == 0)
            return reply->substr(1);
        return std::nullopt;
    }

    boost::asio::io_context context;
    std::shared_ptr<boost::asio::ssl::context> tls;
    boost::beast::websocket::stream<boost::beast::ssl_stream<boost::asio::ip::tcp::socket>> ws;
    std::chrono::seconds limit;
    boost::system::error_code error;
};

// Runs `work` on a thread of its own while the main queue is pumped; its result.
template <typename F> auto offMain(RunLoop& loop, F&& work)
{
    auto result = std::async(std::launch::async, std::forward<F>(work));
    loop.runUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return result.get();
}

inline TNNetwork::Parameters testParameters()
{
    TNNetwork::Parameters parameters;
    parameters.key = std::string(TNNetwork::transportKeySize, '\x5A');
    return parameters;
}

} // namespace tarnivo::test

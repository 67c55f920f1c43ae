/*
 * Bundles what one accepted link owns: the WebSocket-over-TLS-over-TCP stream, the TLS context
 * under it, the receive buffer and the queue of outgoing messages. The constructor wraps the
 * socket and notes the remote address; it performs no handshake.
 */
#pragma once

// The platform side of one peer link, shared by the connection and the listener that accepts it.

#include <deque>
#include <memory>
#include <sstream>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/net/TNConnection.h"
#include "platform/net/TNNetwork.h"

namespace tarnivo {

class TNConnection::Link {
  public:
    using Stream = boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

    struct Outgoing {
        std::string bytes;
        bool text = false;
        Completion completion;
    };

    // `socket` runs on a strand of the transport queue.
    Link(boost::asio::ip::tcp::socket socket, std::shared_ptr<boost::asio::ssl::context> tls,
         TNNetwork::Parameters parameters)
        : tls(std::move(tls)), parameters(std::move(parameters)),
          ws(boost::beast::tcp_stream(std::move(socket)), *this->tls)
    {
        // The peer may be gone already, so the lookup reports through ec instead of throwing, and
        // the description is then empty.
        boost::system::error_code ec;
        auto remote = tcpSocket().remote_endpoint(ec);
        std::ostringstream text;
        if (!ec)
            text << remote;
        description = text.str();
    }

    boost::asio::ip::tcp::socket& tcpSocket() { return boost::beast::get_lowest_layer(ws).socket(); }

    // Declared before ws, whose constructor uses it, and so destroyed after it.
    std::shared_ptr<boost::asio::ssl::context> tls;
    TNNetwork::Parameters parameters;
    Stream ws;
    std::string description;
    boost::beast::flat_buffer buffer;
    std::deque<Outgoing> outbox;
    std::size_t queuedBytes = 0;
    bool writing = false;
};

} // namespace tarnivo

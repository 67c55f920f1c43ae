#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include "platform/net/TcpConnection.h"

namespace tarnivo {

// The socket and strand behind a TcpConnection, shared with the listener that accepts it.
struct TcpConnection::Socket {
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
    explicit Socket(Strand strand) : strand(strand), socket(strand) {}
    Strand strand;
    boost::asio::ip::tcp::socket socket;
};

} // namespace tarnivo

#pragma once

#include <boost/asio/io_context.hpp>

namespace tarnivo {

// The one I/O context of the sockets in this folder, run by a few threads of its own that start with
// its first use and last as long as the process.
boost::asio::io_context& netIoContext();

} // namespace tarnivo

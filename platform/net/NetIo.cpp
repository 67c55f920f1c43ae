#include "platform/net/NetIo.h"

#include <algorithm>
#include <pthread.h>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

namespace tarnivo {

namespace {

struct Pool {
    boost::asio::io_context context;
    // Keeps the threads running while no socket has work.
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{context.get_executor()};
};

} // namespace

boost::asio::io_context& netIoContext()
{
    // Never destroyed: its threads may be inside a handler when the process ends.
    static Pool* pool = [] {
        auto* made = new Pool;
        const unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
        for (unsigned i = 0; i < count; ++i)
            std::thread([made] {
                pthread_setname_np(pthread_self(), "net-io");
                made->context.run();
            }).detach();
        return made;
    }();
    return pool->context;
}

} // namespace tarnivo

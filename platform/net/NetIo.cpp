#include "platform/net/NetIo.h"

#include <algorithm>
#include <pthread.h>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>

namespace tarnivo {

boost::asio::io_context& netIoContext()
{
    // Never destroyed: its threads may be inside a handler when the process ends.
    static boost::asio::io_context* context = [] {
        auto* made = new boost::asio::io_context;
        auto* guard = new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(
            made->get_executor());
        (void)guard;
        const unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 4u);
        for (unsigned i = 0; i < count; ++i)
            std::thread([made] {
                pthread_setname_np(pthread_self(), "net-io");
                made->run();
            }).detach();
        return made;
    }();
    return *context;
}

} // namespace tarnivo

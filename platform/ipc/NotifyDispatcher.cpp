/*
 * Runs handlers for posted names on one thread, which waits in epoll on an eventfd of its own and
 * on those of the claimed listener slots. Public calls only queue closures and wake that thread,
 * so the registrations and the stop flag need no lock; the mutex guards just the queue.
 * Destruction queues a last closure that gives back the slots and stops the loop, then joins, so
 * it must not happen on the dispatcher's own thread.
 */
#include "platform/ipc/NotifyDispatcher.h"

#include <cstdio>
#include <future>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tarnivo {

NotifyDispatcher::NotifyDispatcher(std::shared_ptr<NotifyChannel> channel, ErrorHandler error)
    : id(Uuid::random()), channel(std::move(channel)), error(std::move(error))
{
    epoll = ::epoll_create1(EPOLL_CLOEXEC);
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, wake, &event);
    std::printf("create NotifyDispatcher %s\n", id.toString().c_str());
    std::fflush(stdout);
    // Started last, since the loop uses epoll and wake at once.
    thread = std::thread([this] { loop(); });
}

NotifyDispatcher::~NotifyDispatcher()
{
    perform([this] {
        // Slots still held go back, so a forgotten unregister can't use up the name's listeners.
        while (!keysAndTokens.empty())
            dropRegistration(keysAndTokens.begin()->first);
        stopping = true;
    });
    thread.join();
    ::close(wake);
    ::close(epoll);
    std::printf("deinit NotifyDispatcher %s\n", id.toString().c_str());
    std::fflush(stdout);
}

void NotifyDispatcher::perform(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex);
        queued.push_back(std::move(work));
    }
    const std::uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
}

void NotifyDispatcher::registerForKey(const std::string& key, Handler handler)
{
    perform([this, key, handler = std::move(handler)]() mutable {
        if (auto it = keysAndTokens.find(key); it != keysAndTokens.end()) {
            it->second.handler = std::move(handler);
            return;
        }
        Registration registration;
        if (auto status = channel->claimListener(key, registration.slot, registration.descriptor)) {
            if (error)
                error(status);
            return;
        }
        registration.handler = std::move(handler);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = registration.descriptor;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, registration.descriptor, &event);
        keysAndTokens.emplace(key, std::move(registration));
    });
}

void NotifyDispatcher::unregister(const std::string& key)
{
    perform([this, key] { dropRegistration(key); });
}

void NotifyDispatcher::dropRegistration(const std::string& key)
{
    auto it = keysAndTokens.find(key);
    if (it == keysAndTokens.end())
        return;
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, it->second.descriptor, nullptr);
    // Given back only after epoll has let go of the eventfd, which is shared: if another process
    // claimed the slot first, this loop could still wake and drain that listener's posts.
    channel->releaseListener(key, it->second.slot);
    // Erased last, because the destructor passes the map's own key by reference.
    keysAndTokens.erase(it);
}

void NotifyDispatcher::sync()
{
    std::promise<void> done;
    auto future = done.get_future();
    perform([&done] { done.set_value(); });
    future.wait();
}

void NotifyDispatcher::loop()
{
    // Linux limits thread names to 15 characters, so the name is cut.
    pthread_setname_np(pthread_self(), "NotifyDispatche");
    while (!stopping) {
        epoll_event events[8];
        const int n = ::epoll_wait(epoll, events, 8, -1);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake) {
                // Drained before the swap: work queued after the swap writes again and causes
                // another pass. In the other order that write could be drained while its work
                // stays waiting.
                NotifyChannel::drain(wake);
                std::vector<std::function<void()>> work;
                {
                    std::lock_guard lock(mutex);
                    work.swap(queued);
                }
                // Runs outside the lock, so work may queue more work.
                for (auto& w : work)
                    w();
                continue;
            }
            // Drained before the handler runs, so a post during the call wakes the loop again.
            // Several posts before the drain become one call.
            NotifyChannel::drain(fd);
            for (auto& [key, registration] : keysAndTokens)
                if (registration.descriptor == fd) {
                    auto handler = registration.handler; // a handler may unregister itself
                    handler(key);
                    break;
                }
        }
    }
}

} // namespace tarnivo

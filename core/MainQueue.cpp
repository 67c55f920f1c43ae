#include "core/MainQueue.h"

#include <mutex>
#include <stdexcept>
#include <vector>

namespace tarnivo {

namespace {

struct Held {
    Clock::Duration delay;
    std::function<void()> work;
};

struct State {
    std::mutex mutex;
    std::shared_ptr<MainQueueBackend> backend;
    std::vector<Held> held; // work posted while nothing was bound
};

State& state()
{
    // Never destroyed: queue threads that outlive main() may still post while the process exits.
    static State* s = new State();
    return *s;
}

std::shared_ptr<MainQueueBackend> currentBackend()
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    return s.backend;
}

// Posts to the bound backend, or holds the work; under the state's mutex so that work held
// before a binding never overtakes work posted after it.
void postOrHold(Clock::Duration delay, std::function<void()> work)
{
    auto& s = state();
    std::unique_lock guard(s.mutex);
    if (!s.backend) {
        s.held.push_back({delay, std::move(work)});
        return;
    }
    auto backend = s.backend;
    guard.unlock();
    if (delay > Clock::Duration::zero())
        backend->postAfter(delay, std::move(work));
    else
        backend->post(std::move(work));
}

} // namespace

void MainQueue::bind(std::shared_ptr<MainQueueBackend> backend)
{
    if (!backend)
        throw std::invalid_argument("MainQueue::bind: no backend");
    auto& s = state();
    std::lock_guard guard(s.mutex);
    s.backend = backend;
    for (auto& h : s.held) {
        if (h.delay > Clock::Duration::zero())
            backend->postAfter(h.delay, std::move(h.work));
        else
            backend->post(std::move(h.work));
    }
    s.held.clear();
}

void MainQueue::unbind()
{
    std::shared_ptr<MainQueueBackend> old;
    auto& s = state();
    {
        std::lock_guard guard(s.mutex);
        old = std::move(s.backend);
    }
    // `old` is released outside the mutex: its pending work may post again when destroyed.
}

bool MainQueue::isBound()
{
    return currentBackend() != nullptr;
}

void MainQueue::post(std::function<void()> work)
{
    postOrHold(Clock::Duration::zero(), std::move(work));
}

void MainQueue::postAfter(Clock::Duration delay, std::function<void()> work)
{
    postOrHold(delay, std::move(work));
}

void MainQueue::postAfter(double seconds, std::function<void()> work)
{
    postOrHold(secondsToDuration(seconds), std::move(work));
}

bool MainQueue::isMainThread()
{
    auto backend = currentBackend();
    return backend && backend->isMainThread();
}

void MainQueue::postOrThrow(std::function<void()> work)
{
    auto backend = currentBackend();
    if (!backend)
        throw std::logic_error("MainQueue::sync with no main queue bound");
    backend->post(std::move(work));
}

} // namespace tarnivo

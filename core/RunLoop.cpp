/*
 * Keeps posted work in a map ordered by deadline and then posting number, and runs it on the
 * thread that built the loop. Any thread may post: the mutex guards items and nextSequence, and
 * the condition variable wakes runUntil. That one pumps through runUntilIdle, which repeats
 * runOnce until a pass runs nothing.
 */
#include "core/RunLoop.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace tarnivo {

RunLoop::RunLoop(std::shared_ptr<const Clock> clock)
    : clock(std::move(clock)), owner(std::this_thread::get_id())
{
}

void RunLoop::post(std::function<void()> work)
{
    postAfter(Clock::Duration::zero(), std::move(work));
}

void RunLoop::postAfter(Clock::Duration delay, std::function<void()> work)
{
    const auto deadline = clock->uptime() + std::max(delay, Clock::Duration::zero());
    {
        std::lock_guard guard(mutex);
        // The sequence number makes every key unique, so two items with the same deadline both
        // stay and run in posting order.
        items.emplace(Key{deadline, nextSequence++}, std::move(work));
    }
    changed.notify_all();
}

bool RunLoop::isMainThread() const
{
    return std::this_thread::get_id() == owner;
}

void RunLoop::requireMainThread() const
{
    if (!isMainThread())
        throw std::logic_error("RunLoop pumped off its main thread");
}

std::size_t RunLoop::runOnce()
{
    requireMainThread();
    const auto now = clock->uptime();
    std::uint64_t lastSequence;
    {
        std::lock_guard guard(mutex);
        // Marks the end of this pass: if it is 5, an item posted by running work gets 5 or more
        // and is left for the next pass, even when already due.
        lastSequence = nextSequence;
    }
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard guard(mutex);
            auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) {
                return item.first.first <= now && item.first.second < lastSequence;
            });
            if (it == items.end() || it->first.first > now)
                break;
            work = std::move(it->second);
            items.erase(it);
        }
        // The mutex is released here and the item already erased, so the work may itself post
        // without a deadlock.
        work();
        ++ran;
    }
    return ran;
}

std::size_t RunLoop::runUntilIdle()
{
    std::size_t total = 0;
    while (std::size_t ran = runOnce())
        total += ran;
    return total;
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    requireMainThread();
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    for (;;) {
        runUntilIdle();
        if (done())
            return true;
        const auto realNow = std::chrono::steady_clock::now();
        if (realNow >= giveUp)
            return false;
        // Wake for new work, for the next deadline, or after a short while so that a clock moved
        // by another thread is noticed.
        auto wait = std::min<Clock::Duration>(giveUp - realNow, std::chrono::milliseconds(20));
        std::unique_lock guard(mutex);
        if (!items.empty())
            wait = std::min(wait,
                            std::max(items.begin()->first.first - clock->uptime(), Clock::Duration::zero()));
        // The lock is held from the look at items until the wait begins, so a post in between
        // cannot be missed; the changed number tells a real post from a spurious wake-up.
        const auto sequence = nextSequence;
        changed.wait_for(guard, wait, [&] { return nextSequence != sequence; });
    }
}

std::size_t RunLoop::pendingCount() const
{
    std::lock_guard guard(mutex);
    return items.size();
}

} // namespace tarnivo

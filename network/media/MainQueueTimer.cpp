/*
 * Repeats a block by posting one delayed call at a time, each posting its successor. The timer
 * owns the state that pending calls only observe, so dropping or invalidating the timer ends the
 * chain.
 */
#include "network/media/MainQueueTimer.h"

#include <atomic>

#include "core/MainQueue.h"

namespace tarnivo {

struct MainQueueTimer::State {
    double interval;
    std::function<void()> block;
    std::atomic<bool> valid{true};
};

namespace {

// The pending tick holds the state weakly: a timer let go fires no more.
void scheduleTick(const std::shared_ptr<MainQueueTimer::State>& state)
{
    MainQueue::postAfter(state->interval, [weak = std::weak_ptr(state)] {
        const auto alive = weak.lock();
        if (!alive || !alive->valid)
            return;
        // Posted before the block runs, so a slow block doesn't push back the next tick. A block
        // that invalidates its own timer leaves this call pending; it then finds `valid` false and
        // stops.
        scheduleTick(alive);
        alive->block();
    });
}

} // namespace

std::shared_ptr<MainQueueTimer> MainQueueTimer::scheduled(double interval, std::function<void()> block)
{
    auto state = std::make_shared<State>();
    state->interval = interval;
    state->block = std::move(block);
    scheduleTick(state);
    return std::shared_ptr<MainQueueTimer>(new MainQueueTimer(state));
}

MainQueueTimer::~MainQueueTimer()
{
    invalidate();
}

void MainQueueTimer::invalidate()
{
    state->valid = false;
}

} // namespace tarnivo

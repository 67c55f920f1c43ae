/*
 * Each ask takes a new generation number, and a timer loads only if its number is still the
 * latest.
 */
#include "inspector/RestingRequest.h"

#include "core/MainQueue.h"

namespace tarnivo {

void RestingRequest::ask(const std::string& item, std::function<void(const std::string&)> load)
{
    if (waiting_ ? *waiting_ == item : loaded == item)
        return;
    waiting_ = item;
    const auto mine = ++*generation;
    MainQueue::postAfter(delay, [this, weak = std::weak_ptr(generation), mine, item, load = std::move(load)] {
        // `this` may be gone when the timer fires; the expired weak pointer tells so before it is
        // used.
        const auto alive = weak.lock();
        if (!alive || *alive != mine)
            return;
        waiting_.reset();
        loaded = item;
        load(item);
    });
}

void RestingRequest::reset()
{
    ++*generation;
    waiting_.reset();
    loaded.reset();
}

} // namespace tarnivo

/*
 * Rations true answers by comparing the clock with the time of the last one, test and update under
 * one lock.
 */
#include "core/DelayTimer.h"

namespace tarnivo {

DelayTimer::DelayTimer(double delay, bool fireFirstTime, std::shared_ptr<const Clock> clock)
    : delay(secondsToDuration(delay)), clock(std::move(clock)),
      last(fireFirstTime ? Clock::Date::min() : this->clock->now())
{
}

bool DelayTimer::hasElapsed()
{
    return last.access([&](Clock::Date& lastDate) {
        const auto now = clock->now();
        // Subtracting the minimum date could overflow, so it stands for a first question and gives
        // the longest interval.
        const auto interval = lastDate == Clock::Date::min() ? Clock::Duration::max()
                              : now >= lastDate              ? now - lastDate
                                                             : lastDate - now;
        if (interval > delay) {
            lastDate = now;
            return true;
        }
        return false;
    });
}

} // namespace tarnivo

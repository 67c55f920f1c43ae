/*
 * Hands out one process-wide time source behind a mutex, converts between seconds and nanosecond
 * durations, and implements the hand-moved clock, whose two times share a mutex of their own.
 */
#include "core/Clock.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace tarnivo {

namespace {

std::mutex sharedMutex;

std::shared_ptr<const Clock>& sharedSlot()
{
    // Built on first use, so code running during static initialization already finds a clock here;
    // callers hold sharedMutex.
    static std::shared_ptr<const Clock> slot = Clock::system();
    return slot;
}

} // namespace

std::shared_ptr<const Clock> Clock::system()
{
    static const auto clock = std::make_shared<const SystemClock>();
    return clock;
}

std::shared_ptr<const Clock> Clock::shared()
{
    std::lock_guard guard(sharedMutex);
    // Returned as a copy, so a caller's clock outlives a later setShared().
    return sharedSlot();
}

void Clock::setShared(std::shared_ptr<const Clock> clock)
{
    std::lock_guard guard(sharedMutex);
    // Null puts the system clock back.
    sharedSlot() = clock ? std::move(clock) : system();
}

Clock::Duration secondsToDuration(double seconds)
{
    const double nanos = seconds * 1e9;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The product is tested, so a finite delay that overflows is caught too; -2^63 itself fits and
    // passes.
    if (!std::isfinite(nanos) || nanos >= limit || nanos < -limit)
        throw std::invalid_argument("delay out of range: " + std::to_string(seconds) + " s");
    return Clock::Duration(static_cast<std::int64_t>(nanos));
}

double durationToSeconds(Clock::Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

ManualClock::ManualClock(Date start) : date(start), up(std::chrono::steady_clock::now()) {}

Clock::Date ManualClock::now() const
{
    std::lock_guard guard(mutex);
    return date;
}

Clock::Uptime ManualClock::uptime() const
{
    std::lock_guard guard(mutex);
    return up;
}

void ManualClock::advance(Duration by)
{
    std::lock_guard guard(mutex);
    date += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    up += by;
}

void ManualClock::setNow(Date newDate)
{
    std::lock_guard guard(mutex);
    date = newDate;
}

} // namespace tarnivo

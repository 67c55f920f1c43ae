#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace tarnivo {

// The time source that everything with a delay, timer or date reads, so that tests move time
// instead of sleeping. `now()` is the wall-clock date; `uptime()` is a monotonic time for delays.
class Clock {
  public:
    using Date = std::chrono::system_clock::time_point;
    using Uptime = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual Uptime uptime() const = 0;

    // The process-wide clock, so a test moves every part's time: the system's unless one was set.
    // Every part reads the same time, so a test moves it in one place.
    static std::shared_ptr<const Clock> shared();
    static void setShared(std::shared_ptr<const Clock> clock);
    static std::shared_ptr<const Clock> system();
};

// Seconds (as double) to a clock duration; rejects NaN, infinities and values beyond the range
// of a signed 64-bit nanosecond count with std::invalid_argument. Fractions of a nanosecond are
// truncated.
Clock::Duration secondsToDuration(double seconds);
double durationToSeconds(Clock::Duration duration);

class SystemClock final : public Clock {
  public:
    Date now() const override { return std::chrono::system_clock::now(); }
    Uptime uptime() const override { return std::chrono::steady_clock::now(); }
};

// A clock that stands still until a test moves it. Both times move together with advance();
// setNow() jumps the date alone (for example to the next day).
class ManualClock final : public Clock {
  public:
    explicit ManualClock(Date start = std::chrono::system_clock::now());

    Date now() const override;
    Uptime uptime() const override;

    void advance(Duration by);
    void advance(double seconds) { advance(secondsToDuration(seconds)); }
    void setNow(Date date);

  private:
    mutable std::mutex mutex;
    Date date;
    Uptime up;
};

} // namespace tarnivo

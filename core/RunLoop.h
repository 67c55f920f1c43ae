#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "core/Clock.h"
#include "core/MainQueue.h"

namespace tarnivo {

// A main queue that its owner pumps: tests and headless programs. The thread that makes it is its
// main thread. Delays are measured on the given clock, so a test with a ManualClock runs delayed
// work by advancing the clock and calling runOnce().
class RunLoop final : public MainQueueBackend {
  public:
    explicit RunLoop(std::shared_ptr<const Clock> clock = Clock::shared());

    void post(std::function<void()> work) override;
    void postAfter(Clock::Duration delay, std::function<void()> work) override;
    bool isMainThread() const override;

    // Runs, in order of deadline then posting, every item due when the call starts; items that
    // those post wait for the next call. Answers how many ran. Only the main thread may pump.
    std::size_t runOnce();
    // Calls runOnce() until nothing is due any more.
    std::size_t runUntilIdle();
    // How long runUntil waits by default: a safety net that a loaded machine never reaches.
    static constexpr std::chrono::milliseconds safetyLimit = std::chrono::minutes(2);

    // Pumps, waiting for work to arrive or fall due, until done() answers true (checked before
    // each wait). False when `limit` of real time passed first: a safety net, not a timer.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = safetyLimit);

    std::size_t pendingCount() const;

  private:
    using Key = std::pair<Clock::Uptime, std::uint64_t>;

    void requireMainThread() const;

    std::shared_ptr<const Clock> clock;
    std::thread::id owner;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<Key, std::function<void()>> items;
    std::uint64_t nextSequence = 0;
};

} // namespace tarnivo

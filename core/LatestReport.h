#pragma once

#include "core/Clock.h"
#include "core/Locked.h"
#include "core/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarnivo {

// Hands the latest of a stream of reports, made on any thread, to the main queue: the first after a
// quiet spell on the next turn, and those made within `interval` of a delivery as one, the latest,
// when the interval ends. However many threads report thousands of times a second, the main queue is
// woken a few times a second, and no reporter waits for it. Nothing is delivered once the object has
// gone; `deliver` runs on the main queue, maybe while the object goes on another thread, so it holds
// what it uses.
template <typename T> class LatestReport {
  public:
    // Often enough for a status that a person reads as it changes.
    static constexpr Clock::Duration readingInterval = std::chrono::milliseconds(50);

    LatestReport(Clock::Duration interval, std::function<void(T)> deliver)
        : state(std::make_shared<State>(interval, std::move(deliver)))
    {
    }
    ~LatestReport()
    {
        state->slot.access([](Slot& slot) {
            slot.closed = true;
            slot.waiting.reset();
        });
    }
    LatestReport(const LatestReport&) = delete;
    LatestReport& operator=(const LatestReport&) = delete;

    // Any thread.
    void report(T value)
    {
        const bool post = state->slot.access([&](Slot& slot) {
            if (slot.closed)
                return false;
            slot.waiting = std::move(value);
            return !std::exchange(slot.scheduled, true);
        });
        if (post)
            MainQueue::post([state = state] { deliverAndWait(state); });
    }

    // Main queue: the report waiting, if any, now; for a last report that must come before what follows.
    void flush()
    {
        if (auto value = state->slot.access([](Slot& slot) { return std::exchange(slot.waiting, std::nullopt); }))
            state->deliver(std::move(*value));
    }

  private:
    struct Slot {
        std::optional<T> waiting;
        bool scheduled = false; // a delivery is posted or waits out its interval
        bool closed = false;
    };
    struct State {
        State(Clock::Duration interval, std::function<void(T)> deliver) : interval(interval), deliver(std::move(deliver))
        {
        }
        const Clock::Duration interval;
        const std::function<void(T)> deliver;
        Locked<Slot> slot;
    };

    // Delivers what waits and looks again an interval later; an interval that brought nothing ends the
    // round, so that the next report posts again.
    static void deliverAndWait(const std::shared_ptr<State>& state)
    {
        auto value = state->slot.access([](Slot& slot) {
            auto taken = std::exchange(slot.waiting, std::nullopt);
            if (!taken)
                slot.scheduled = false;
            return taken;
        });
        if (!value)
            return;
        state->deliver(std::move(*value));
        MainQueue::postAfter(state->interval, [state] { deliverAndWait(state); });
    }

    std::shared_ptr<State> state;
};

} // namespace tarnivo

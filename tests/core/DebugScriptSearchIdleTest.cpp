#include "core/DebugScriptSearchIdle.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// A window whose manager and search state change at given script-thread times.
struct FakeWindow {
    ManualClock clock;
    const Clock::Uptime start = clock.uptime();
    std::vector<std::pair<double, std::optional<Uuid>>> managers; // from time t on
    double searchEndsAt = 0;
    std::vector<double> sleeps;

    double now() const { return durationToSeconds(clock.uptime() - start); }
    SearchIdleProbe probe()
    {
        return {[this] {
                    std::optional<Uuid> current;
                    for (const auto& [from, manager] : managers)
                        if (now() >= from)
                            current = manager;
                    return current;
                },
                [this] { return now() < searchEndsAt; },
                [this](double seconds) {
                    sleeps.push_back(seconds);
                    clock.advance(seconds);
                }};
    }
};

TEST(DebugScriptSearchIdle, WaitsForANewManagerThenForItsSearchToEnd)
{
    const Uuid before = Uuid::random(), after = Uuid::random();
    const struct {
        const char* what;
        std::optional<Uuid> recorded;
        std::vector<std::pair<double, std::optional<Uuid>>> managers;
        double searchEndsAt, timeout, endsAfter;
    } cases[] = {
        // The new manager arrives at 1 s, its search ends at 3 s, then 0.5 s.
        {"new manager", before, {{0, before}, {1, after}}, 3, 60, 3.5},
        // The same manager after a second wait: the first phase passes at once.
        {"second wait", before, {{0, after}}, 0, 60, 0.5},
        // Before any search: any manager will do.
        {"no search yet", std::nullopt, {{2, before}}, 0, 60, 2.5},
        // No new manager within 5 s: the wait goes on anyway.
        {"manager never changes", before, {{0, before}}, 0, 60, 5.5},
        // The search outlasts its limit of 1 s.
        {"timeout", before, {{0, after}}, 100, 1, 1.5},
    };
    for (const auto& c : cases) {
        FakeWindow window;
        window.managers = c.managers;
        window.searchEndsAt = c.searchEndsAt;
        waitForSearchIdle(c.timeout, c.recorded, window.probe(), window.clock);
        EXPECT_NEAR(window.now(), c.endsAfter, 0.11) << c.what;
        EXPECT_EQ(window.sleeps.back(), 0.5) << c.what;
    }
}

} // namespace
} // namespace tarnivo

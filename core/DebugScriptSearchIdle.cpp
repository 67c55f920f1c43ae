/*
 * Waits by polling in two phases, each ending silently at its limit, then pauses once more.
 */
#include "core/DebugScriptSearchIdle.h"

namespace tarnivo {

namespace {

// Polls `done` every `interval` seconds until it holds or `limit` seconds have passed.
void pollUntil(double limit, double interval, const std::function<bool()>& done, const SearchIdleProbe& probe,
               const Clock& clock)
{
    const auto start = clock.uptime();
    while (!done()) {
        // Tested after `done`, so a zero limit still polls once; the last pause can overrun the
        // limit.
        if (durationToSeconds(clock.uptime() - start) >= limit)
            return;
        probe.sleep(interval);
    }
}

} // namespace

void waitForSearchIdle(double timeout,
                       const std::optional<SearchManagerIdentity>& searchManagerBeforeLastSearch,
                       const SearchIdleProbe& probe, const Clock& clock)
{
    pollUntil(
        5.0, 0.05,
        [&] {
            auto current = probe.currentManager();
            // An absent manager also compares unequal to a recorded one, so presence is tested
            // first.
            return current && current != searchManagerBeforeLastSearch;
        },
        probe, clock);
    // Without the phase above, a previous manager already idle would end this one at once.
    pollUntil(
        timeout, 0.1, [&] { return !probe.isSearching(); }, probe, clock);
    probe.sleep(0.5);
}

} // namespace tarnivo

#pragma once

#include <functional>
#include <optional>

#include "core/Clock.h"
#include "core/Uuid.h"

namespace tarnivo {

// A search manager as the debug script tells them apart: the id of the manager's query, which no
// later manager carries (an address could come back for the next manager).
using SearchManagerIdentity = Uuid;

// What the waitForSearchIdle step asks of the target window, each call one hand-off to the main
// thread, and how it pauses the script thread.
struct SearchIdleProbe {
    std::function<std::optional<SearchManagerIdentity>()> currentManager;
    // Whether the window's current manager exists and reports a search in progress.
    std::function<bool()> isSearching;
    std::function<void(double seconds)> sleep;
};

// The waitForSearchIdle step on the script thread: up to 5 s for a manager other than the one
// recorded before the last search (any manager when none was recorded), then up to `timeout` seconds
// for it to go idle, then 0.5 s. Never fails: a limit that passes simply ends its phase.
void waitForSearchIdle(double timeout,
                       const std::optional<SearchManagerIdentity>& searchManagerBeforeLastSearch,
                       const SearchIdleProbe& probe, const Clock& clock = *Clock::shared());

} // namespace tarnivo

#pragma once

#include "core/RunLoop.h"

namespace tarnivo::test {

// How long a test waits for an event before it gives up. A sanitizer build on a machine that is busy
// with other builds stays far inside it, so reaching it means a fault, not a slow machine.
inline constexpr auto safetyLimit = RunLoop::safetyLimit;

} // namespace tarnivo::test

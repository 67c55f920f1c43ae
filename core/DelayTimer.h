#pragma once

#include <memory>

#include "core/Clock.h"
#include "core/Locked.h"

namespace tarnivo {

// A rate limiter: hasElapsed() answers true at most once per `delay` seconds. Producers ask it
// before each report and drop the reports in between.
class DelayTimer {
  public:
    // With fireFirstTime the first question answers true; without it the first true comes one
    // delay after construction.
    DelayTimer(double delay, bool fireFirstTime, std::shared_ptr<const Clock> clock = Clock::shared());

    // True when strictly more than `delay` lies between now and the last true, in either
    // direction (a clock set back by more than the delay counts too); a true restarts the wait.
    bool hasElapsed();

  private:
    const Clock::Duration delay;
    std::shared_ptr<const Clock> clock;
    Locked<Clock::Date> last;
};

} // namespace tarnivo

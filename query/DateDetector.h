#pragma once

#include "query/DateHelper.h"

#include <string_view>
#include <vector>

namespace tarnivo {

// Finds calendar dates written with numbers ("12/25/2024", "2024-12-25", "3/4") in the order of the user's
// locale, month first or day first.
class DateDetector {
  public:
    // Each date found, as 00:00 of its day in the user's calendar and zone; impossible dates give nothing.
    static std::vector<Date> simpleDatesInString(std::string_view text);
};

} // namespace tarnivo

#pragma once

#include "query/DateHelper.h"

#include <unicode/datefmt.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace tarnivo {

// The date and time styles of the user's locale.
enum class DateFormatStyle { none, shortStyle, mediumStyle, longStyle, fullStyle };

// A date in the user's locale and zone with the given styles, as the locale writes it.
std::string formatDate(Date date, DateFormatStyle dateStyle, DateFormatStyle timeStyle);

// The pattern of the locale's short date style; none when the locale has no pattern.
std::optional<icu::UnicodeString> shortDatePattern();

// Dates for people: "Today at 14:05", "Yesterday at ...", "Tomorrow at ..." when a time is shown, otherwise
// the styled date, without its year when that is the year the formatter was made in. Used on the thread
// that made it.
class DAZDateFormatter {
  public:
    DAZDateFormatter(DateFormatStyle dateStyle, DateFormatStyle timeStyle);
    // Full date and short time, made on first use; for the main thread.
    // Shared so that the lists of every window keep one formatter's day boundaries.
    static DAZDateFormatter& shared();

    // One thread at a time: the day boundaries around now are kept between calls.
    std::string dateToString(Date date) const;

  private:
    // Start of yesterday, today, tomorrow and the day after, for the day `now` falls in.
    const std::array<Date, 4>* daysAround(Date now) const;

    DateFormatStyle timeStyle;
    std::unique_ptr<icu::DateFormat> dateFormatter;
    std::unique_ptr<icu::DateFormat> timeFormatter;
    std::unique_ptr<icu::Calendar> calendarCurrent;
    std::int32_t thisYear = 0;
    // The dates of thisYear, [start, end).
    std::optional<std::pair<Date, Date>> thisYearDates;
    mutable std::optional<std::array<Date, 4>> days;
};

} // namespace tarnivo

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/calendar.h>

namespace tarnivo {

// A point in time: seconds since 1 January 1970 UTC, with fraction.
using Date = double;

// The present moment of the process clock (Clock::shared()).
Date dateNow();

// The user's calendar: the locale and time zone of the process, lenient, set to the present moment.
std::unique_ptr<icu::Calendar> currentCalendar();

// 00:00 of the date's day in the calendar's zone, moved by `addDays` calendar days; none when the calendar
// cannot form it.
std::optional<Date> startOfDay(icu::Calendar& calendar, Date date, int addDays = 0);

// A day, month and year in the user's calendar and zone; numbers beyond their usual range roll over
// (day 32 of January is 1 February, month 13 is January of the next year).
struct DateComponents {
    std::int64_t day = 1;
    std::int64_t month = 1;
    std::int64_t year = 1970;

    // Today's components.
    static DateComponents nowComponents();
    // The components of a date's day.
    static std::optional<DateComponents> of(Date date);

    // 00:00 local time of that day; none when the calendar cannot form it.
    std::optional<Date> date() const;
    // The date, or the same day one year earlier when it still lies ahead.
    std::optional<Date> toDateWithYearInPast() const;

    bool operator==(const DateComponents&) const = default;
};

// Calendar vocabulary of the date phrases: the month names of the user's language.
class DateHelper {
  public:
    // Built once, on first use, from the locale in force then.
    static const DateHelper& shared(); // process-wide: the process has one locale and time zone.

    // Full and abbreviated month names, lower-cased, January first.
    std::vector<std::string> monthSymbols;
    std::vector<std::string> shortMonthSymbols;

    // The month's position from 0 (January) to 11: exact comparison with the full names, then the short ones.
    std::optional<int> monthIndexFromWord(std::string_view word) const;

    // That many days of 86400 seconds, saturated.
    static std::int64_t NumberOfDaysInSeconds(std::int64_t days);

    // Month names of the given ICU locale name (the user's when empty).
    explicit DateHelper(const std::string& localeName = {});
};

} // namespace tarnivo

#pragma once

#include "query/DateHelper.h"
#include "query/QuerySearchArguments.h"
#include "query/VariableParserResult.h"

#include <optional>
#include <string>

namespace tarnivo {

// A half-open span of dates.
using DateSpan = HalfOpenRange<Date>;

// The calendar units of the date phrases.
enum class CalendarComponent { minute, hour, day, weekOfYear, month, year };

// The kinds of span of a date command.
enum class WhenType { ever, now, recent, today, yesterday, tomorrow, specificDay, dateRange };

// The span of a date command. The relative kinds move with the clock; a specific day and a date range are
// fixed. A specific day is present exactly for specificDay, a range exactly for dateRange.
class DateCommandWhen {
  public:
    // One of the kinds without a day or range.
    static DateCommandWhen relative(WhenType when);
    static DateCommandWhen day(Date specificDay);
    // The lower bound never exceeds the upper one: a reversed range becomes empty at its lower bound.
    static DateCommandWhen range(DateSpan dateRange);

    WhenType when() const { return when_; }
    const std::optional<Date>& specificDay() const { return specificDay_; }
    const std::optional<DateSpan>& dateRange() const { return dateRange_; }

    // Whole seconds since 1970, computed now from the clock: the lower bound included, the upper excluded.
    DateRange timeIntervalDateRange() const;
    // The span in a date command's text form ("today", "this week", "march 2025", "3/1/24 4/1/24").
    std::string toString() const;
    // "this week", "last week", a year or a month name (with its year when not this year) for a range that
    // is exactly that; none otherwise.
    std::optional<std::string> canonicalRangeText() const;
    std::string debugDescription() const;

  private:
    DateCommandWhen(WhenType when, std::optional<Date> specificDay, std::optional<DateSpan> dateRange)
        : when_(when), specificDay_(specificDay), dateRange_(dateRange)
    {
    }

    WhenType when_;
    std::optional<Date> specificDay_;
    std::optional<DateSpan> dateRange_;
};

// The parsers of the date words of the sentence templates. Each reads the first word only and takes it.
namespace DateVariables {
// ~formattedDate: a written date ("12/25/2024") as a specificDay DateCommandWhen.
std::optional<VariableParserResult> formattedDateVariable(SentenceComponentsView words);
// ~timeUnit: "minute(s)" ... "year(s)" as a CalendarComponent.
std::optional<VariableParserResult> timeUnitVariable(SentenceComponentsView words);
// ~year: an integer from 1970 to 2999 (std::int64_t).
std::optional<VariableParserResult> yearVariable(SentenceComponentsView words);
// ~day: an integer from 1 to 31 (std::int64_t).
std::optional<VariableParserResult> dayVariable(SentenceComponentsView words);
// ~fixedNamedTimeRange: "recent", "today", "yesterday" or "tomorrow" as a DateCommandWhen.
std::optional<VariableParserResult> fixedNamedTimeRangeVariable(SentenceComponentsView words);
} // namespace DateVariables

} // namespace tarnivo

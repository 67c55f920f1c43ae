#include "query/DateCommandCreator.h"
#include "query/DateHelper.h"
#include "tests/query/DateTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnivo {
namespace {

using testing::DateEnvironment;

DateSpan days(const std::string& from, const std::string& to)
{
    return {DateEnvironment::local(from), DateEnvironment::local(to)};
}

TEST(CalendarRanges, UnitsAroundThePresentMoment)
{
    struct Case {
        const char* locale;
        std::string now;
        std::function<std::optional<DateSpan>()> range;
        std::string from, to; // local days; both empty for no range
    };
    // Wednesday 11 February 2026; Monday starts the British week, Sunday the American one.
    const std::vector<Case> cases = {
        {"en_GB", "2026-02-11 09:30", [] { return DateCommandCreator::thisUnitRange(CalendarComponent::weekOfYear); },
           "2026-02-09", "2026-02-16"},
        {"en_US", "2026-02-11 09:30", [] { return DateCommandCreator::thisUnitRange(CalendarComponent::weekOfYear); },
           "2026-02-08", "2026-02-15"},
        {"en_GB", "2026-02-11 09:30", [] { return DateCommandCreator::lastWeekRange(); },
           "2026-02-02", "2026-02-09"},
        {"en_US", "2026-02-08 00:00", [] { return DateCommandCreator::lastWeekRange(); },
           "2026-02-01", "2026-02-08"},
        // A week across the change to summer time still runs from midnight to midnight.
        {"en_GB", "2026-03-31 12:00", [] { return DateCommandCreator::lastWeekRange(); },
           "2026-03-23", "2026-03-30"},
        {"en_GB", "2026-02-11 09:30", [] { return DateCommandCreator::thisUnitRange(CalendarComponent::month); },
           "2026-02-01", "2026-03-01"},
        {"en_GB", "2026-12-31 23:59", [] { return DateCommandCreator::thisUnitRange(CalendarComponent::year); },
           "2026-01-01", "2027-01-01"},
        {"en_GB", "2026-03-29 12:00", [] { return DateCommandCreator::thisUnitRange(CalendarComponent::day); },
           "2026-03-29", "2026-03-30"},
        {"en_GB", "2026-02-11 09:30", [] { return DateCommandCreator::wholeYearRange(2016); },
           "2016-01-01", "2017-01-01"},
        {"en_GB", "2026-02-11 09:30", [] { return DateCommandCreator::wholeMonthRange(12, 2023); },
           "2023-12-01", "2024-01-01"},
        // February of a leap year, asked in March: 29 days.
        {"en_GB", "2024-03-15 09:30", [] { return DateCommandCreator::wholeMonthRange(2, std::nullopt); },
           "2024-02-01", "2024-03-01"},
        // March asked in February lies ahead: last year's March, its end moved back with it.
        {"en_GB", "2026-02-11 09:30", [] { return DateCommandCreator::wholeMonthRange(3, std::nullopt); },
           "2025-03-01", "2025-04-01"},
        // The start moves back once only, and may still lie ahead.
        {"en_GB", "2026-02-11 09:30", [] { return DateCommandCreator::wholeYearRange(2030); },
           "2029-01-01", "2030-01-01"},
        // An end before the start gives the empty range at the start.
        {"en_GB", "2026-02-11 09:30",
           [] { return DateCommandCreator::dateRange({1, 5, 2020}, {1, 3, 2020}); },
           "2020-05-01", "2020-05-01"},
        // Roll-over: day 31 of April is 1 May, month 13 is January of the next year.
        {"en_GB", "2026-02-11 09:30",
           [] { return DateCommandCreator::dateRange({31, 4, 2020}, {1, 13, 2020}); },
           "2020-05-01", "2021-01-01"},
        // Beyond what a calendar holds: no range.
        {"en_GB", "2026-02-11 09:30",
           [] { return DateCommandCreator::dateRange({1, 1, 1970}, {1, 1, 9000000000000}); }, "", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        DateEnvironment environment(cases[i].locale, "Europe/Berlin", cases[i].now);
        const auto range = cases[i].range();
        ASSERT_EQ(range.has_value(), !cases[i].from.empty()) << i;
        if (range) {
            EXPECT_EQ(*range, days(cases[i].from, cases[i].to)) << i << " " << cases[i].locale;
        }
    }
}

TEST(DateHelper, MonthWordsAndYearsInThePast)
{
    const DateHelper english("en_US");
    EXPECT_EQ(english.monthIndexFromWord("march"), 2);
    EXPECT_EQ(english.monthIndexFromWord("mar"), 2);
    EXPECT_EQ(english.monthIndexFromWord("marc"), std::nullopt);
    EXPECT_EQ(english.monthIndexFromWord("March"), std::nullopt);
    EXPECT_EQ(DateHelper::NumberOfDaysInSeconds(1), 86400);
    EXPECT_EQ(DateHelper::NumberOfDaysInSeconds(INT64_MAX), INT64_MAX);

    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    const DateComponents christmas{25, 12, 2026};
    EXPECT_EQ(christmas.toDateWithYearInPast(), DateEnvironment::local("2025-12-25"));
    environment.setNow("2026-12-25 00:00");
    EXPECT_EQ(christmas.toDateWithYearInPast(), DateEnvironment::local("2026-12-25"));
    EXPECT_EQ(DateComponents::nowComponents(), (DateComponents{25, 12, 2026}));
}

} // namespace
} // namespace tarnivo

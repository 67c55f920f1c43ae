/*
 * Turns the values of a matched date phrase into a DateCommand over one span of time. create()
 * looks the phrase's name up in a table and calls the creator found there with the date kind from
 * the first slot and a Values reader for the slots. Creators get their span from the calendar
 * around now, from a window of seconds, or from two calendar dates that pass through twoDates()
 * and dateRange(). A missing value or a failed date computation ends as null, meaning no command.
 * commandNames() lists the same table, so a phrase's name and its creator are added in one place.
 */
#include "query/DateCommandCreator.h"

#include "core/SaturatingMath.h"
#include "query/DateCommand.h"

#include <algorithm>
#include <functional>
#include <map>

namespace tarnivo {

namespace {

// Start of year 1, UTC: no last-N window starts earlier.
constexpr Date distantPast = -62135596800.0;

// Expects the calendar to stand at the start already. The start is read first because add() moves
// the calendar itself. Adding calendar units and not seconds keeps a day correct when the clocks
// change and it lasts 23 or 25 hours.
std::optional<DateSpan> spanOf(icu::Calendar& calendar, UCalendarDateFields unit, std::int32_t amount)
{
    UErrorCode status = U_ZERO_ERROR;
    const UDate start = calendar.getTime(status);
    calendar.add(unit, amount, status);
    const UDate end = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return DateSpan{start / 1000.0, end / 1000.0};
}

// The unit holding the given moment.
std::optional<DateSpan> unitRangeAt(Date moment, CalendarComponent unit)
{
    auto calendar = currentCalendar();
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(moment * 1000.0, status);
    // Fields are cleared from the finest up, and each unit returns as soon as its start is
    // reached. At 14:37:25 the minute starts at 14:37:00, the hour at 14:00:00 and the day at
    // 00:00:00; week, month and year then move back from that midnight.
    calendar->set(UCAL_MILLISECOND, 0);
    calendar->set(UCAL_SECOND, 0);
    if (unit == CalendarComponent::minute)
        return spanOf(*calendar, UCAL_MINUTE, 1);
    calendar->set(UCAL_MINUTE, 0);
    if (unit == CalendarComponent::hour)
        return spanOf(*calendar, UCAL_HOUR_OF_DAY, 1);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    switch (unit) {
    case CalendarComponent::day:
        return spanOf(*calendar, UCAL_DATE, 1);
    case CalendarComponent::weekOfYear: {
        // Days since the week began, by the calendar's own first weekday. The added 7 keeps the
        // remainder from going negative: with weeks from Monday (2), a Sunday (1) gives (1 - 2 +
        // 7) % 7 = 6 days back and a Monday 0.
        const std::int32_t back = (calendar->get(UCAL_DAY_OF_WEEK, status) - calendar->getFirstDayOfWeek() + 7) % 7;
        calendar->add(UCAL_DATE, -back, status);
        if (U_FAILURE(status))
            return std::nullopt;
        return spanOf(*calendar, UCAL_DATE, 7);
    }
    case CalendarComponent::month:
        calendar->set(UCAL_DATE, 1);
        return spanOf(*calendar, UCAL_MONTH, 1);
    case CalendarComponent::year:
        calendar->set(UCAL_DAY_OF_YEAR, 1);
        return spanOf(*calendar, UCAL_YEAR, 1);
    default:
        return std::nullopt;
    }
}

// Takes an absent span so that creators can pass on a failed computation unchecked; the null
// travels through create() to its caller.
std::shared_ptr<Command> command(DateCommandWhat what, std::optional<DateSpan> span)
{
    if (!span)
        return nullptr;
    return std::make_shared<DateCommand>(DateCommandWhen::range(*span), what);
}

// From the start's last past occurrence up to now.
std::shared_ptr<Command> untilNow(DateCommandWhat what, const DateComponents& from)
{
    const auto start = from.toDateWithYearInPast();
    if (!start)
        return nullptr;
    // Should the start lie after now, the end is raised to it, so the span never runs backwards.
    return command(what, DateSpan{*start, std::max(*start, dateNow())});
}

std::shared_ptr<Command> twoDates(const DateComponents& from, const DateComponents& to, DateCommandWhat what)
{
    const auto made = DateCommandCreator::twoDatesToCommand(from, to, what);
    return made.empty() ? nullptr : made.front();
}

// The values of one phrase, read by position and kind.
class Values {
  public:
    explicit Values(const CommandArgs& args) : args(args) {}

    std::size_t count() const { return args.size(); }
    template <typename T> const T* at(std::size_t i) const
    {
        // The pointer form of any_cast gives null for another type, so a missing slot and a slot
        // of the wrong kind look alike to the creators, which refuse both. T has to be exactly the
        // stored type: an int slot would not read as std::int64_t.
        return i < args.size() ? std::any_cast<T>(&args[i]) : nullptr;
    }
    const std::int64_t* integer(std::size_t i) const { return at<std::int64_t>(i); }
    // The day, month and year of a span's specific day.
    std::optional<DateComponents> writtenDay(std::size_t i) const
    {
        const auto* span = at<DateCommandWhen>(i);
        // A span without a specific day gives nothing, and afterDate and beforeDate then make no
        // command.
        if (!span || !span->specificDay())
            return std::nullopt;
        return DateComponents::of(*span->specificDay());
    }

  private:
    // Refers to the caller's values, so a Values must not be kept beyond the call it was made for.
    const CommandArgs& args;
};

// A calendar date: day D of month M of year Y.
DateComponents dmy(std::int64_t day, std::int64_t month, std::int64_t year)
{
    return DateComponents{day, month, year};
}

std::int64_t present()
{
    return DateComponents::nowComponents().year;
}

std::int64_t next(std::int64_t n)
{
    // The numbers come from the phrase as they are, so the step to the following day, month or
    // year saturates where a plain + 1 could overflow.
    return saturatingAdd(n, 1);
}

// Fixed lengths for the last-N windows, whatever the calendar says: a month is 30 days and a year
// 365, so the last 2 months reach back 60 days, or 5184000 seconds.
std::int64_t unitSeconds(CalendarComponent unit)
{
    switch (unit) {
    case CalendarComponent::minute:
        return 60;
    case CalendarComponent::hour:
        return 3600;
    case CalendarComponent::day:
        return 86400;
    case CalendarComponent::weekOfYear:
        return 604800;
    case CalendarComponent::month:
        return 30 * 86400;
    case CalendarComponent::year:
        return 365 * 86400;
    }
    return 0;
}

using Creator = std::function<std::shared_ptr<Command>(DateCommandWhat, const Values&)>;

// Slot 0 is the date kind, so two values mean one span and three mean a pair. A single span is
// taken over as it is, so a relative one keeps following the clock. A pair needs two specific days
// in rising order: equal or reversed days give no command, where dateRange() would give a span
// with equal ends.
std::shared_ptr<Command> specificDateRange(DateCommandWhat what, const Values& v)
{
    if (v.count() == 2) {
        const auto* span = v.at<DateCommandWhen>(1);
        return span ? std::make_shared<DateCommand>(*span, what) : nullptr;
    }
    if (v.count() != 3)
        return nullptr;
    const auto* first = v.at<DateCommandWhen>(1);
    const auto* second = v.at<DateCommandWhen>(2);
    if (!first || !second || !first->specificDay() || !second->specificDay() ||
        !(*first->specificDay() < *second->specificDay()))
        return nullptr;
    return command(what, DateSpan{*first->specificDay(), *second->specificDay()});
}

std::shared_ptr<Command> thisTimeUnitCreate(DateCommandWhat what, const Values& v)
{
    const auto* unit = v.at<CalendarComponent>(1);
    // Smaller units are refused here, although unitRangeAt could compute them.
    if (!unit || (*unit != CalendarComponent::year && *unit != CalendarComponent::month &&
                  *unit != CalendarComponent::weekOfYear))
        return nullptr;
    return command(what, DateCommandCreator::thisUnitRange(*unit));
}

std::shared_ptr<Command> lastTimeUnitCreate(DateCommandWhat what, const Values& v)
{
    const auto* unit = v.at<CalendarComponent>(1);
    if (!unit)
        return nullptr;
    const DateComponents now = DateComponents::nowComponents();
    std::optional<Date> start, end;
    // The span is the whole previous unit and ends where the current one begins.
    switch (*unit) {
    case CalendarComponent::year:
        start = dmy(1, 1, now.year - 1).date();
        end = dmy(1, 1, now.year).date();
        break;
    case CalendarComponent::month:
        // January has to step into the year before: in January 2025 the span runs from 1 December
        // 2024 to 1 January 2025.
        start = now.month == 1 ? dmy(1, 12, now.year - 1).date() : dmy(1, now.month - 1, now.year).date();
        end = dmy(1, now.month, now.year).date();
        break;
    case CalendarComponent::weekOfYear:
        return command(what, DateCommandCreator::lastWeekRange());
    default:
        return nullptr;
    }
    if (!start || !end)
        return nullptr;
    return command(what, DateSpan{*start, *end});
}

std::shared_ptr<Command> lastNDateUnitCreate(DateCommandWhat what, const Values& v)
{
    const auto* n = v.integer(1);
    const auto* unit = v.at<CalendarComponent>(2);
    if (!n || !unit || *n < 0)
        return nullptr;
    const Date now = dateNow();
    // The last 3 days start 3 * 86400 = 259200 seconds before now. For a huge N the product
    // saturates and the start is then held at distantPast; N = 0 gives a span with equal ends.
    const Date start = now - static_cast<Date>(saturatingMul(*n, unitSeconds(*unit)));
    return command(what, DateSpan{std::max(start, distantPast), now});
}

std::shared_ptr<Command> monthCreate(DateCommandWhat what, const Values& v)
{
    const auto* m = v.integer(1);
    return m ? command(what, DateCommandCreator::wholeMonthRange(*m, std::nullopt)) : nullptr;
}

std::shared_ptr<Command> monthYearCreate(DateCommandWhat what, const Values& v)
{
    const auto* m = v.integer(1);
    const auto* y = v.integer(2);
    return m && y ? command(what, DateCommandCreator::wholeMonthRange(*m, *y)) : nullptr;
}

std::shared_ptr<Command> yearCreate(DateCommandWhat what, const Values& v)
{
    const auto* y = v.integer(1);
    return y ? command(what, DateCommandCreator::wholeYearRange(*y)) : nullptr;
}

// The two-point phrases: the integers after the date kind, in order, give the first and last calendar date.
template <std::size_t N> using Points = std::function<std::pair<DateComponents, DateComponents>(
    const std::array<std::int64_t, N>&)>;

// Makes a creator from a plain mapping of N integers to two dates. Slot 0 holds the date kind, so
// integer i comes from slot i + 1, and a missing or non-integer value gives null before the
// mapping runs.
template <std::size_t N> Creator twoPoint(Points<N> points)
{
    return [points](DateCommandWhat what, const Values& v) -> std::shared_ptr<Command> {
        std::array<std::int64_t, N> values{};
        for (std::size_t i = 0; i < N; ++i) {
            const auto* value = v.integer(i + 1);
            if (!value)
                return nullptr;
            values[i] = *value;
        }
        const auto [from, to] = points(values);
        return twoDates(from, to, what);
    };
}

std::shared_ptr<Command> afterDateCreate(DateCommandWhat what, const Values& v)
{
    // The span starts at the written day, so that day itself is included.
    const auto day = v.writtenDay(1);
    return day ? untilNow(what, *day) : nullptr;
}

std::shared_ptr<Command> beforeDateCreate(DateCommandWhat what, const Values& v)
{
    const auto day = v.writtenDay(1);
    // The span opens at 1 January 1970 and its end, the written day, is exclusive.
    return day ? twoDates(dmy(1, 1, 1970), *day, what) : nullptr;
}

const std::map<std::string, Creator>& creators()
{
    using A1 = std::array<std::int64_t, 1>;
    using A2 = std::array<std::int64_t, 2>;
    using A3 = std::array<std::int64_t, 3>;
    using A4 = std::array<std::int64_t, 4>;
    // Each creator has to read the slots in the order its phrase gives them; in the twoPoint
    // entries v[0] is slot 1. Ends are exclusive, so a phrase that includes its last day, month or
    // year passes that value through next().
    static const std::map<std::string, Creator> table = {
        {"specificDateRange", specificDateRange},
        {"thisTimeUnit", thisTimeUnitCreate},
        {"lastTimeUnit", lastTimeUnitCreate},
        {"lastNDateUnit", lastNDateUnitCreate},
        {"month", monthCreate},
        {"monthYear", monthYearCreate},
        {"year", yearCreate},
        {"monthToMonth", twoPoint<2>([](const A2& v) {
             // Months 3 and 5 give 1 March to 1 June of the present year, so the whole of May is
             // inside.
             return std::pair{dmy(1, v[0], present()), dmy(1, next(v[1]), present())};
         })},
        {"monthYearToMonth", twoPoint<3>([](const A3& v) {
             return std::pair{dmy(1, v[0], v[1]), dmy(1, next(v[2]), present())};
         })},
        {"monthToMonthYear", twoPoint<3>([](const A3& v) {
             // The one year, given last, serves both months: 3, 5, 2023 gives 1 March to 1 June
             // 2023.
             return std::pair{dmy(1, v[0], v[2]), dmy(1, next(v[1]), v[2])};
         })},
        {"monthYearToMonthYear", twoPoint<4>([](const A4& v) {
             return std::pair{dmy(1, v[0], v[1]), dmy(1, next(v[2]), v[3])};
         })},
        {"monthYearToYear", twoPoint<3>([](const A3& v) {
             // Runs to the end of the last year: 3, 2020, 2022 gives 1 March 2020 to 1 January
             // 2023.
             return std::pair{dmy(1, v[0], v[1]), dmy(1, 1, next(v[2]))};
         })},
        {"yearMonthToMonth", twoPoint<3>([](const A3& v) {
             return std::pair{dmy(1, v[1], v[0]), dmy(1, next(v[2]), v[0])};
         })},
        {"monthDayToMonth", twoPoint<3>([](const A3& v) {
             // The day, v[1], applies to the first month only: 3, 15, 5 gives 15 March to 1 June.
             return std::pair{dmy(v[1], v[0], present()), dmy(1, next(v[2]), present())};
         })},
        {"yearToYear", twoPoint<2>([](const A2& v) {
             return std::pair{dmy(1, 1, v[0]), dmy(1, 1, next(v[1]))};
         })},
        {"dayMonth", twoPoint<2>([](const A2& v) {
             // Here the day comes before the month: 5, 3 gives 5 March to 6 March, a single day.
             return std::pair{dmy(v[0], v[1], present()), dmy(next(v[0]), v[1], present())};
         })},
        {"afterDate", afterDateCreate},
        {"afterYear",
         [](DateCommandWhat what, const Values& v) -> std::shared_ptr<Command> {
             const auto* y = v.integer(1);
             // Starts once the named year is over: after 2020 means from 1 January 2021, unlike
             // afterDate, whose named day is part of the span.
             return y ? untilNow(what, dmy(1, 1, next(*y))) : nullptr;
         }},
        {"afterMonth",
         [](DateCommandWhat what, const Values& v) -> std::shared_ptr<Command> {
             const auto* m = v.integer(1);
             return m ? untilNow(what, dmy(1, next(*m), present())) : nullptr;
         }},
        {"beforeDate", beforeDateCreate},
        {"beforeYear", twoPoint<1>([](const A1& v) { return std::pair{dmy(1, 1, 1970), dmy(1, 1, v[0])}; })},
        {"beforeMonth",
         twoPoint<1>([](const A1& v) { return std::pair{dmy(1, 1, 1970), dmy(1, v[0], present())}; })},
    };
    return table;
}

} // namespace

std::vector<std::string> DateCommandCreator::commandNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : creators())
        names.push_back(entry.first);
    return names;
}

std::shared_ptr<Command> DateCommandCreator::create(const std::string& commandName, const CommandArgs& args,
                                                    const CommandFlags&) const
{
    const auto it = creators().find(commandName);
    if (it == creators().end() || args.empty())
        return nullptr;
    // The first slot has to hold the date kind for each phrase in the table, which is why creators
    // count their own values from slot 1.
    const auto* what = std::any_cast<DateCommandWhat>(&args.front());
    if (!what)
        return nullptr;
    return it->second(*what, Values(args));
}

std::vector<std::shared_ptr<Command>> DateCommandCreator::twoDatesToCommand(const DateComponents& from,
                                                                            const DateComponents& to,
                                                                            DateCommandWhat what)
{
    if (auto made = command(what, dateRange(from, to)))
        return {made};
    return {};
}

std::vector<std::string> DateCommandCreator::commandAutoCompletionWords()
{
    std::vector<std::string> words = {"ever",    "now",     "recent", "today", "yesterday",
                                      "tomorrow", "modified", "changed", "edited", "created",
                                      "made",    "week",    "year",   "month"};
    const DateHelper& helper = DateHelper::shared();
    words.insert(words.end(), helper.monthSymbols.begin(), helper.monthSymbols.end());
    words.insert(words.end(), helper.shortMonthSymbols.begin(), helper.shortMonthSymbols.end());
    return words;
}

std::optional<DateSpan> DateCommandCreator::thisUnitRange(CalendarComponent unit)
{
    return unitRangeAt(dateNow(), unit);
}

std::optional<DateSpan> DateCommandCreator::lastWeekRange()
{
    // The moment seven days ago only selects the week; its bounds come from the calendar in
    // unitRangeAt.
    return unitRangeAt(dateNow() - 604800, CalendarComponent::weekOfYear);
}

std::optional<DateSpan> DateCommandCreator::dateRange(const DateComponents& from, const DateComponents& to)
{
    const auto start = from.toDateWithYearInPast();
    // A start that differs from the date as written was moved to an earlier year, and the end has
    // to follow or the span would grow by a year. If 1 November 2025 becomes 1 November 2024, an
    // end of 1 December 2025 becomes 1 December 2024 and the span is still one month.
    const bool movedBack = start && from.date() != start;
    DateComponents last = to;
    if (movedBack)
        last.year = saturatingSub(last.year, 1);
    const auto end = last.date();
    if (!start || !end)
        return std::nullopt;
    // Reversed dates give a span with equal ends and not a backward one: from 1 January 2022 to 1
    // January 2021 starts and ends at 1 January 2022.
    return DateSpan{*start, std::max(*start, *end)};
}

std::optional<DateSpan> DateCommandCreator::wholeYearRange(std::int64_t year)
{
    return dateRange(dmy(1, 1, year), dmy(1, 1, next(year)));
}

std::optional<DateSpan> DateCommandCreator::wholeMonthRange(std::int64_t month, std::optional<std::int64_t> year)
{
    const std::int64_t y = year.value_or(present());
    // Ends at the first day of the following month: month 5 of 2024 gives 1 May to 1 June.
    // December asks for month 13 and so relies on DateComponents carrying it into the next
    // January.
    return dateRange(dmy(1, month, y), dmy(1, next(month), y));
}

} // namespace tarnivo

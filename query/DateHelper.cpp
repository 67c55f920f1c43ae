/*
 * Turns moments into calendar days and back through ICU, and keeps a locale's month names for
 * looking words up. DateComponents gets a fresh calendar for each conversion, while startOfDay
 * works on, and changes, the one its caller passes. ICU counts in milliseconds and numbers months
 * from 0, so the code converts wherever it hands values over.
 */
#include "query/DateHelper.h"

#include "core/Clock.h"
#include "core/SaturatingMath.h"
#include "query/TextSupport.h"

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace tarnivo {

namespace {

// ICU owns the names, so they are copied out as UTF-8. The cap of 12 keeps positions within 0 to
// 11 for calendars that name a thirteenth month.
std::vector<std::string> lowered(const icu::UnicodeString* names, int32_t count)
{
    std::vector<std::string> result;
    for (int32_t i = 0; i < std::min<int32_t>(count, 12); ++i) {
        std::string s;
        names[i].toUTF8String(s);
        result.push_back(lowercased(s));
    }
    return result;
}

constexpr double millisecondsPerSecond = 1000.0;

// ICU takes 32-bit fields; a wider number cast without this check would turn into another date.
bool fitsInt32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

std::optional<Date> calendarDate(const icu::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const UDate time = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return time / millisecondsPerSecond;
}

} // namespace

Date dateNow()
{
    const auto since = Clock::shared()->now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

std::unique_ptr<icu::Calendar> currentCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createDefault(), icu::Locale::getDefault(), status));
    if (U_FAILURE(status))
        return nullptr;
    calendar->setTime(dateNow() * millisecondsPerSecond, status);
    return calendar;
}

// The time of day is cleared before the days are added, and add() keeps the wall time, so a 23- or
// 25-hour day on the way does not shift the result. The caller's calendar is left at the new day.
std::optional<Date> startOfDay(icu::Calendar& calendar, Date date, int addDays)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date * millisecondsPerSecond, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    if (addDays != 0)
        calendar.add(UCAL_DATE, addDays, status);
    // One check covers both calls: an ICU function given a failed status does nothing and leaves
    // it failed.
    if (U_FAILURE(status))
        return std::nullopt;
    return calendarDate(calendar);
}

DateComponents DateComponents::nowComponents()
{
    return of(dateNow()).value_or(DateComponents{});
}

std::optional<DateComponents> DateComponents::of(Date date)
{
    auto calendar = currentCalendar();
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(date * millisecondsPerSecond, status);
    DateComponents components;
    components.day = calendar->get(UCAL_DATE, status);
    components.month = calendar->get(UCAL_MONTH, status) + 1;
    // The extended year runs on across eras, so date() can restore it without knowing the era.
    components.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return components;
}

std::optional<Date> DateComponents::date() const
{
    if (!fitsInt32(day) || !fitsInt32(month - 1) || !fitsInt32(year))
        return std::nullopt;
    auto calendar = currentCalendar();
    if (!calendar)
        return std::nullopt;
    // Without clear() the present time of day would stay in the calendar and the result would not
    // be midnight.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, static_cast<std::int32_t>(year));
    calendar->set(UCAL_MONTH, static_cast<std::int32_t>(month - 1));
    calendar->set(UCAL_DATE, static_cast<std::int32_t>(day));
    return calendarDate(*calendar);
}

// Today's date is kept, since its 00:00 is not after now. On 1 February 2024, 29 February 2024
// becomes 29 February 2023, which rolls over to 1 March 2023.
std::optional<Date> DateComponents::toDateWithYearInPast() const
{
    const auto made = date();
    if (!made || *made <= dateNow())
        return made;
    DateComponents earlier = *this;
    earlier.year = saturatingSub(year, 1);
    return earlier.date();
}

// Days of fixed length: 7 gives 604800. Across a clock change startOfDay is the one that counts
// calendar days.
std::int64_t DateHelper::NumberOfDaysInSeconds(std::int64_t days)
{
    return saturatingMul(days, 86400);
}

DateHelper::DateHelper(const std::string& localeName)
{
    const icu::Locale locale =
        localeName.empty() ? icu::Locale::getDefault() : icu::Locale(localeName.c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    // Both tables stay empty then, so no word is taken for a month.
    if (U_FAILURE(status))
        return;
    int32_t count = 0;
    const icu::UnicodeString* full =
        symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    monthSymbols = lowered(full, count);
    const icu::UnicodeString* abbreviated =
        symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    shortMonthSymbols = lowered(abbreviated, count);
}

const DateHelper& DateHelper::shared()
{
    static const DateHelper instance;
    return instance;
}

// The word must already be in lower case, like the tables. In English "mar" is not a full name and
// gives 2 from the short ones; DateComponents would call that month 3.
std::optional<int> DateHelper::monthIndexFromWord(std::string_view word) const
{
    for (const auto* table : {&monthSymbols, &shortMonthSymbols}) {
        const auto it = std::find(table->begin(), table->end(), word);
        if (it != table->end())
            return static_cast<int>(it - table->begin());
    }
    return std::nullopt;
}

} // namespace tarnivo

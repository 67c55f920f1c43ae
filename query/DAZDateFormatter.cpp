/*
 * Turns dates into text through ICU formats of the default locale and time zone. A
 * DAZDateFormatter makes its formats, its calendar and the bounds of the current year once, in its
 * constructor; dateToString then compares a date with cached day boundaries to choose a relative
 * word, and otherwise writes the styled text and takes the current year out of it. Date counts
 * seconds and ICU milliseconds, so values are multiplied by 1000 on the way in and divided by 1000
 * on the way out.
 */
#include "query/DAZDateFormatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace tarnivo {

namespace {

icu::DateFormat::EStyle icuStyle(DateFormatStyle style)
{
    switch (style) {
    case DateFormatStyle::none:
        return icu::DateFormat::kNone;
    case DateFormatStyle::shortStyle:
        return icu::DateFormat::kShort;
    case DateFormatStyle::mediumStyle:
        return icu::DateFormat::kMedium;
    case DateFormatStyle::longStyle:
        return icu::DateFormat::kLong;
    case DateFormatStyle::fullStyle:
        return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

std::unique_ptr<icu::DateFormat> makeDateFormat(DateFormatStyle dateStyle, DateFormatStyle timeStyle)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale::getDefault()));
    // The format can be null, which write() answers with an empty text and shortDatePattern() with
    // no pattern. adoptTimeZone takes ownership of the new zone.
    if (format)
        format->adoptTimeZone(icu::TimeZone::createDefault());
    return format;
}

std::string write(const icu::DateFormat* format, Date date)
{
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(date * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Moves the calendar to the date, so callers cannot count on the time it held before. ICU calls do
// nothing once status holds a failure, so one check at the end covers both; a failure gives 0.
std::int32_t yearOf(icu::Calendar& calendar, Date date)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date * 1000.0, status);
    const std::int32_t year = calendar.get(UCAL_YEAR, status);
    return U_FAILURE(status) ? 0 : year;
}

// The dates of the calendar year `date` falls in, [start, end).
std::optional<std::pair<Date, Date>> yearAround(icu::Calendar& calendar, Date date)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date * 1000.0, status);
    // Day 1 with the time cleared is the local midnight that opens the year. The start has to be
    // read before add() moves the calendar on to the exclusive end: for a date in 2024, 1 January
    // 2024 and 1 January 2025.
    calendar.set(UCAL_DAY_OF_YEAR, 1);
    for (auto field : {UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND, UCAL_MILLISECOND})
        calendar.set(field, 0);
    const UDate start = calendar.getTime(status);
    calendar.add(UCAL_YEAR, 1, status);
    const UDate end = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return std::pair{start / 1000.0, end / 1000.0};
}

} // namespace

std::optional<icu::UnicodeString> shortDatePattern()
{
    // Date parsers ask on every keystroke, and making an ICU date format costs far more than the parse:
    // make it once per locale and thread.
    thread_local std::string patternLocale;
    // Kept apart from the pattern so that a locale without one is remembered too, and not tried
    // again on each call.
    thread_local bool known = false;
    thread_local std::optional<icu::UnicodeString> pattern;
    const std::string locale = icu::Locale::getDefault().getName();
    if (known && locale == patternLocale)
        return pattern;
    const auto format = makeDateFormat(DateFormatStyle::shortStyle, DateFormatStyle::none);
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    pattern.reset();
    if (simple) {
        icu::UnicodeString text;
        simple->toPattern(text);
        pattern = text;
    }
    patternLocale = locale;
    known = true;
    return pattern;
}

std::string formatDate(Date date, DateFormatStyle dateStyle, DateFormatStyle timeStyle)
{
    return write(makeDateFormat(dateStyle, timeStyle).get(), date);
}

DAZDateFormatter::DAZDateFormatter(DateFormatStyle dateStyle, DateFormatStyle timeStyle)
    : timeStyle(timeStyle), dateFormatter(makeDateFormat(dateStyle, timeStyle)),
      timeFormatter(makeDateFormat(DateFormatStyle::none, DateFormatStyle::shortStyle)),
      calendarCurrent(currentCalendar())
{
    // Without a calendar dateToString writes the plain styled text, with no relative word and no
    // year removed.
    if (calendarCurrent) {
        const Date now = dateNow();
        thisYear = yearOf(*calendarCurrent, now);
        thisYearDates = yearAround(*calendarCurrent, now);
    }
}

const std::array<Date, 4>* DAZDateFormatter::daysAround(Date now) const
{
    // Worked out again only when the day changed (or the clock went back).
    if (days && now >= (*days)[1] && now < (*days)[2])
        return &*days;
    // Cleared first, so that a boundary that cannot be computed gives null and not the values of
    // an earlier day.
    days.reset();
    const auto yesterday = startOfDay(*calendarCurrent, now, -1);
    const auto today = startOfDay(*calendarCurrent, now);
    const auto tomorrow = startOfDay(*calendarCurrent, now, 1);
    const auto afterTomorrow = startOfDay(*calendarCurrent, now, 2);
    if (yesterday && today && tomorrow && afterTomorrow)
        days = std::array<Date, 4>{*yesterday, *today, *tomorrow, *afterTomorrow};
    return days ? &*days : nullptr;
}

DAZDateFormatter& DAZDateFormatter::shared()
{
    // Locale, time zone and current year are fixed at the first call; only the day boundaries are
    // renewed later.
    static DAZDateFormatter instance(DateFormatStyle::fullStyle, DateFormatStyle::shortStyle);
    return instance;
}

std::string DAZDateFormatter::dateToString(Date date) const
{
    if (!calendarCurrent)
        return write(dateFormatter.get(), date);
    if (timeStyle != DateFormatStyle::none) {
        if (const auto* d = daysAround(dateNow())) {
            const char* word = nullptr;
            // Each day includes its start and excludes its end: on 5 May, 00:00 of that day is
            // "Today" and 23:59 of 4 May "Yesterday". A date outside the three days falls through
            // to the styled text.
            if (date >= (*d)[0] && date < (*d)[1])
                word = "Yesterday at ";
            else if (date >= (*d)[1] && date < (*d)[2])
                word = "Today at ";
            else if (date >= (*d)[2] && date < (*d)[3])
                word = "Tomorrow at ";
            if (word)
                return word + write(timeFormatter.get(), date);
        }
    }
    std::string text = write(dateFormatter.get(), date);
    const bool inThisYear = thisYearDates ? date >= thisYearDates->first && date < thisYearDates->second
                                          : yearOf(*calendarCurrent, date) == thisYear;
    if (inThisYear) {
        // Only a year with a space on both sides goes, so one at the end of the text or before a
        // comma stays. In 2024, "5 May 2024 at 14:05" becomes "5 May at 14:05".
        const std::string year = " " + std::to_string(thisYear) + " ";
        for (auto at = text.find(year); at != std::string::npos; at = text.find(year, at + 1))
            text.replace(at, year.size(), " ");
    }
    return text;
}

} // namespace tarnivo

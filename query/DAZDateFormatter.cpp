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

std::int32_t yearOf(icu::Calendar& calendar, Date date)
{
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(date * 1000.0, status);
    const std::int32_t year = calendar.get(UCAL_YEAR, status);
    return U_FAILURE(status) ? 0 : year;
}

} // namespace

std::optional<icu::UnicodeString> shortDatePattern()
{
    // Date parsers ask on every keystroke, and making an ICU date format costs far more than the parse:
    // make it once per locale and thread.
    thread_local std::string patternLocale;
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
    if (calendarCurrent)
        thisYear = yearOf(*calendarCurrent, dateNow());
}

DAZDateFormatter& DAZDateFormatter::shared()
{
    static DAZDateFormatter instance(DateFormatStyle::fullStyle, DateFormatStyle::shortStyle);
    return instance;
}

std::string DAZDateFormatter::dateToString(Date date) const
{
    if (!calendarCurrent)
        return write(dateFormatter.get(), date);
    if (timeStyle != DateFormatStyle::none) {
        const Date now = dateNow();
        const auto yesterday = startOfDay(*calendarCurrent, now, -1);
        const auto today = startOfDay(*calendarCurrent, now);
        const auto tomorrow = startOfDay(*calendarCurrent, now, 1);
        const auto afterTomorrow = startOfDay(*calendarCurrent, now, 2);
        if (yesterday && today && tomorrow && afterTomorrow) {
            const char* word = nullptr;
            if (date >= *yesterday && date < *today)
                word = "Yesterday at ";
            else if (date >= *today && date < *tomorrow)
                word = "Today at ";
            else if (date >= *tomorrow && date < *afterTomorrow)
                word = "Tomorrow at ";
            if (word)
                return word + write(timeFormatter.get(), date);
        }
    }
    std::string text = write(dateFormatter.get(), date);
    if (yearOf(*calendarCurrent, date) == thisYear) {
        const std::string year = " " + std::to_string(thisYear) + " ";
        for (auto at = text.find(year); at != std::string::npos; at = text.find(year, at + 1))
            text.replace(at, year.size(), " ");
    }
    return text;
}

} // namespace tarnivo

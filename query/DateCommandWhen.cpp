#include "query/DateCommandWhen.h"

#include "core/SaturatingMath.h"
#include "query/DAZDateFormatter.h"
#include "query/DateCommandCreator.h"
#include "query/DateDetector.h"
#include "query/TemplateVariables.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>
#include <array>
#include <utility>

namespace tarnivo {

namespace {

// Start of year 1 and of year 4001, UTC.
constexpr std::int64_t distantPast = -62135596800;
constexpr std::int64_t distantFuture = 64092211200;

constexpr std::array<std::string_view, 8> whenNames = {"ever",     "now",      "recent",      "today",
                                                       "yesterday", "tomorrow", "specificDay", "dateRange"};

std::int64_t wholeSeconds(Date date)
{
    return saturatingInt64(date);
}

// A day in the locale's short style, but with all digits of its year: the short style's two-digit year
// reads back as 2000 plus the number, which would turn 1/1/70, where every "before" span starts, into 2070.
std::string dayText(Date date)
{
    const auto pattern = shortDatePattern();
    if (!pattern)
        return formatDate(date, DateFormatStyle::shortStyle, DateFormatStyle::none);
    icu::UnicodeString widened;
    const icu::UnicodeString& p = *pattern;
    for (int32_t i = 0; i < p.length();) {
        if (p.charAt(i) == u'\'') {
            const int32_t close = p.indexOf(u'\'', i + 1);
            const int32_t end = close < 0 ? p.length() : close + 1;
            widened.append(p, i, end - i);
            i = end;
        } else if (p.charAt(i) == u'y') {
            while (i < p.length() && p.charAt(i) == u'y')
                ++i;
            widened.append(u"yyyy");
        } else {
            widened.append(p.charAt(i++));
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(widened, icu::Locale::getDefault(), status);
    if (U_FAILURE(status))
        return formatDate(date, DateFormatStyle::shortStyle, DateFormatStyle::none);
    format.adoptTimeZone(icu::TimeZone::createDefault());
    icu::UnicodeString text;
    format.format(date * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

DateCommandWhen DateCommandWhen::relative(WhenType when)
{
    if (when == WhenType::specificDay || when == WhenType::dateRange)
        when = WhenType::ever;
    return DateCommandWhen(when, std::nullopt, std::nullopt);
}

DateCommandWhen DateCommandWhen::day(Date specificDay)
{
    return DateCommandWhen(WhenType::specificDay, specificDay, std::nullopt);
}

DateCommandWhen DateCommandWhen::range(DateSpan dateRange)
{
    dateRange.upperBound = std::max(dateRange.upperBound, dateRange.lowerBound);
    return DateCommandWhen(WhenType::dateRange, std::nullopt, dateRange);
}

DateRange DateCommandWhen::timeIntervalDateRange() const
{
    const Date now = dateNow();
    const std::int64_t t = wholeSeconds(now);
    const auto dayStart = [&] {
        auto calendar = currentCalendar();
        const auto start = calendar ? startOfDay(*calendar, now) : std::nullopt;
        return wholeSeconds(start.value_or(now));
    };
    const std::int64_t day = DateHelper::NumberOfDaysInSeconds(1);
    switch (when_) {
    case WhenType::ever:
        return {distantPast, distantFuture};
    case WhenType::now:
        return {saturatingSub(t, 60), t};
    case WhenType::recent:
        return {saturatingSub(t, 3600), t};
    case WhenType::today: {
        const std::int64_t d = dayStart();
        return {d, saturatingAdd(d, day)};
    }
    case WhenType::yesterday: {
        const std::int64_t d = dayStart();
        return {saturatingSub(d, day), d};
    }
    case WhenType::tomorrow: {
        const std::int64_t d = dayStart();
        return {saturatingAdd(d, day), saturatingAdd(d, DateHelper::NumberOfDaysInSeconds(2))};
    }
    case WhenType::specificDay: {
        const std::int64_t s = wholeSeconds(specificDay_.value_or(0));
        return {s, saturatingAdd(s, day)};
    }
    case WhenType::dateRange:
        if (dateRange_)
            return {wholeSeconds(dateRange_->lowerBound), wholeSeconds(dateRange_->upperBound)};
        return {0, 0};
    }
    return {0, 0};
}

std::string DateCommandWhen::toString() const
{
    switch (when_) {
    case WhenType::specificDay:
        return dayText(specificDay_.value_or(0));
    case WhenType::dateRange: {
        if (auto canonical = canonicalRangeText())
            return *canonical;
        const DateSpan span = dateRange_.value_or(DateSpan{});
        return dayText(span.lowerBound) + " " + dayText(span.upperBound);
    }
    default:
        return std::string(whenNames[static_cast<std::size_t>(when_)]);
    }
}

std::optional<std::string> DateCommandWhen::canonicalRangeText() const
{
    if (when_ != WhenType::dateRange || !dateRange_)
        return std::nullopt;
    const DateSpan span = *dateRange_;
    if (DateCommandCreator::thisUnitRange(CalendarComponent::weekOfYear) == span)
        return "this week";
    if (DateCommandCreator::lastWeekRange() == span)
        return "last week";
    const auto start = DateComponents::of(span.lowerBound);
    if (!start)
        return std::nullopt;
    if (DateCommandCreator::wholeYearRange(start->year) == span)
        return std::to_string(start->year);
    if (DateCommandCreator::wholeMonthRange(start->month, start->year) == span) {
        const auto& months = DateHelper::shared().monthSymbols;
        if (start->month < 1 || start->month > static_cast<std::int64_t>(months.size()))
            return std::nullopt;
        std::string text = months[static_cast<std::size_t>(start->month - 1)];
        if (start->year != DateComponents::nowComponents().year)
            text += " " + std::to_string(start->year);
        return text;
    }
    return std::nullopt;
}

std::string DateCommandWhen::debugDescription() const
{
    std::string text = std::string(whenNames[static_cast<std::size_t>(when_)]) + ": ";
    if (dateRange_)
        text += formatDate(dateRange_->lowerBound, DateFormatStyle::longStyle, DateFormatStyle::none) + " to " +
                formatDate(dateRange_->upperBound, DateFormatStyle::longStyle, DateFormatStyle::none);
    return text;
}

namespace DateVariables {

std::optional<VariableParserResult> formattedDateVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    const auto dates = DateDetector::simpleDatesInString(words.front().textLowered);
    if (dates.empty())
        return std::nullopt;
    return VariableParserResult{DateCommandWhen::day(dates.front()), 1};
}

std::optional<VariableParserResult> timeUnitVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    static const std::array<std::pair<std::string_view, CalendarComponent>, 6> units = {{
        {"minute", CalendarComponent::minute},
        {"hour", CalendarComponent::hour},
        {"day", CalendarComponent::day},
        {"week", CalendarComponent::weekOfYear},
        {"month", CalendarComponent::month},
        {"year", CalendarComponent::year},
    }};
    std::string_view word = words.front().textLowered;
    for (const auto& [name, unit] : units)
        if (word == name || (word.size() == name.size() + 1 && word.starts_with(name) && word.back() == 's'))
            return VariableParserResult{unit, 1};
    return std::nullopt;
}

namespace {

std::optional<VariableParserResult> integerBetween(SentenceComponentsView words, std::int64_t low,
                                                   std::int64_t end)
{
    if (words.empty())
        return std::nullopt;
    const auto value = decimalIntegerWord(words.front().textLowered);
    if (!value || *value < low || *value >= end)
        return std::nullopt;
    return VariableParserResult{*value, 1};
}

} // namespace

std::optional<VariableParserResult> yearVariable(SentenceComponentsView words)
{
    return integerBetween(words, 1970, 3000);
}

std::optional<VariableParserResult> dayVariable(SentenceComponentsView words)
{
    return integerBetween(words, 1, 32);
}

std::optional<VariableParserResult> fixedNamedTimeRangeVariable(SentenceComponentsView words)
{
    if (words.empty())
        return std::nullopt;
    for (WhenType kind : {WhenType::recent, WhenType::today, WhenType::yesterday, WhenType::tomorrow})
        if (words.front().textLowered == whenNames[static_cast<std::size_t>(kind)])
            return VariableParserResult{DateCommandWhen::relative(kind), 1};
    return std::nullopt;
}

} // namespace DateVariables

} // namespace tarnivo

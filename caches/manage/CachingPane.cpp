/*
 * Supplies the pane's texts and choices and keeps its settings in a DefaultsStore. The two change
 * handlers run after a switch has stored its value: they bring the dependent setting in line and
 * then post the preferences notification, so that observers read the finished state. The update
 * time is stored as a number of seconds since 1970, which updateTime() and setUpdateTime()
 * convert; setUpdateTime() itself posts nothing.
 */
#include "caches/manage/CachingPane.h"

#include <ctime>

#include "core/DefaultsStore.h"
#include "core/Preferences.h"

namespace tarnivo::CachingPane {

namespace {

double secondsSince1970(Clock::Date date)
{
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

Clock::Date dateOf(double secondsSince1970)
{
    // The cast drops any fraction finer than the clock's tick.
    return Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(std::chrono::duration<double>(secondsSince1970)));
}

} // namespace

std::string descriptionText(bool timeUpdatesEnabled)
{
    return std::string("Caches make searches faster, especially on network disks, and let you search disks that "
                       "aren't connected. ") +
           (timeUpdatesEnabled ? "They're updated at the time set below" : "They're updated when searched, or at a set time") +
           ", while Tarnivo is open.";
}

std::string frequencyTitle(std::int64_t rawValue)
{
    using Tag = Preferences::CachingUpdatesTag;
    const auto tag = Preferences::cachingUpdatesTag(rawValue);
    if (!tag)
        return std::to_string(rawValue);
    switch (*tag) {
    case Tag::defaultTiming: return "Default";
    case Tag::never: return "Never";
    case Tag::appRestart: return "When Tarnivo Opens";
    case Tag::day: return "Daily";
    case Tag::twoDays: return "Every Two Days";
    case Tag::threeDays: return "Every Three Days";
    case Tag::week: return "Weekly";
    case Tag::fortnight: return "Fortnightly";
    case Tag::month: return "Monthly";
    }
    // Reached by a tag that has no case above, so the function returns text for it too.
    return std::to_string(rawValue);
}

std::string indexModeTitle(std::int64_t rawValue)
{
    switch (rawValue) {
    case 0: return "Off";
    case 1: return "Text Documents";
    case 2: return "Text Documents and OCR (Slower)";
    default: return std::to_string(rawValue);
    }
}

const std::vector<std::int64_t>& generalFrequencies()
{
    // The order is that of the choices offered, not numeric order. The vector is built once, so
    // the returned reference stays valid.
    static const std::vector<std::int64_t> values{800, 100, 200, 300, 400, 500, 600, 700};
    return values;
}

const std::vector<std::int64_t>& cacheFrequencies()
{
    static const std::vector<std::int64_t> values{0, 800, 100, 200, 300, 400, 500, 600, 700};
    return values;
}

void diskCachingChanged(DefaultsStore& defaults)
{
    const bool contentCaching = defaults.boolValue(fileContentCachingKey);
    // Amounts to "either switch is on": disk caching off with content caching on still stores
    // true, and both off stores false.
    defaults.set(enableCachingOptionsKey, defaults.boolValue(diskCatalogCachingKey) ? true : contentCaching);
    Preferences::PostDidChangeNotification();
}

void timeUpdatesChanged(DefaultsStore& defaults, bool on, Clock::Date now)
{
    // A time that is already stored is kept when the switch goes off and on again.
    if (on && !defaults.storedObject(updateTimeKey))
        setUpdateTime(defaults, defaultUpdateTime(now));
    Preferences::PostDidChangeNotification();
}

Clock::Date defaultUpdateTime(Clock::Date now)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return now;
    // Only the time of day is replaced, so the result can lie before `now`: at 15:00 it is twelve
    // hours past.
    local.tm_hour = 3;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out whether summer time applies at 03:00, which can differ from `now` on
    // the day the clocks change.
    local.tm_isdst = -1;
    const std::time_t three = std::mktime(&local);
    // mktime reports failure as -1; `now` then serves as the time, as it does when localtime_r
    // fails.
    return three == std::time_t(-1) ? now : std::chrono::system_clock::from_time_t(three);
}

Clock::Date updateTime(const DefaultsStore& defaults, Clock::Date now)
{
    const auto stored = defaults.object(updateTimeKey);
    return stored && stored->is_number() ? dateOf(stored->get<double>()) : defaultUpdateTime(now);
}

void setUpdateTime(DefaultsStore& defaults, Clock::Date time)
{
    defaults.set(updateTimeKey, secondsSince1970(time));
}

} // namespace tarnivo::CachingPane

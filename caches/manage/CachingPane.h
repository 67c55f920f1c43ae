#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Clock.h"

namespace tarnivo {

class DefaultsStore;

// The Caching pane's general settings and texts, without a display.
namespace CachingPane {

inline constexpr const char* diskCatalogCachingKey = "diskCatalogCaching";
inline constexpr const char* enableCachingOptionsKey = "enableCachingOptions";
inline constexpr const char* updateCachesEveryKey = "updateCachesEvery";
inline constexpr const char* timeUpdatesEnabledKey = "fileContentCachingTimeUpdatesEnabled";
inline constexpr const char* updateTimeKey = "fileContentCachingUpdateTime";
inline constexpr const char* fileContentCachingKey = "fileContentCaching";
inline constexpr const char* helpDocument = "Disk Caching";

std::string descriptionText(bool timeUpdatesEnabled);
// A frequency's title; an integer that names none is shown in digits.
std::string frequencyTitle(std::int64_t rawValue);
std::string indexModeTitle(std::int64_t rawValue);
// "Default update frequency" offers these, a cache's own "Update frequency" "Default" first.
const std::vector<std::int64_t>& generalFrequencies();
const std::vector<std::int64_t>& cacheFrequencies();
// The cache list is at least this high and takes the pane's spare height.
inline constexpr int listMinimumHeight = 130;

// After the "Disk Caching" switch stored its value: the default-frequency picker follows it.
void diskCachingChanged(DefaultsStore& defaults);
// After the "Update caches at a set time" switch stored its value: the first switch-on stores 03:00.
void timeUpdatesChanged(DefaultsStore& defaults, bool on, Clock::Date now);
// 03:00 of the day of `now`, local time.
Clock::Date defaultUpdateTime(Clock::Date now);
// The stored time of day, or 03:00 of today when none (of the right type) is stored.
Clock::Date updateTime(const DefaultsStore& defaults, Clock::Date now);
void setUpdateTime(DefaultsStore& defaults, Clock::Date time);

} // namespace CachingPane
} // namespace tarnivo

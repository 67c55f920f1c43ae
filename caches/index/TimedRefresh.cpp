#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "caches/index/ContentIndexServices.h"

#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"

#include <ctime>

namespace tarnivo {

namespace {

constexpr double timerInterval = 50.0;

// Dates in the defaults are seconds since 1970.
std::optional<Clock::Date> storedDate(const DefaultsStore& defaults, std::string_view key)
{
    const auto value = defaults.object(key);
    if (!value || !value->is_number())
        return std::nullopt;
    return Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(
        std::chrono::duration<double>(value->get<double>())));
}

std::pair<int, int> hourAndMinute(Clock::Date date)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_hour, local.tm_min};
}

} // namespace

void ContentIndexManager::startup()
{
    if (timerStarted)
        return;
    timerStarted = true;
    MainQueue::postAfter(timerInterval, [this, alive = std::weak_ptr(lifetime)] {
        if (alive.lock())
            timerFired();
    });
}

void ContentIndexManager::timerFired()
{
    startScheduldedRefreshIfNeeded();
    performNextTimedIndexRefresh();
    MainQueue::postAfter(timerInterval, [this, alive = std::weak_ptr(lifetime)] {
        if (alive.lock())
            timerFired();
    });
}

bool ContentIndexManager::isDoingScheduldedRefresh() const
{
    return timedRefreshCurrentIndex || !timedRefreshIndexes.empty();
}

void ContentIndexManager::startScheduldedRefreshIfNeeded()
{
    if (!defaults.boolValue("fileContentCachingTimeUpdatesEnabled") || isDoingScheduldedRefresh())
        return;
    const auto now = services->clock->now();
    if (auto last = storedDate(defaults, "fileContentCachingUpdateLastTime");
        last && durationToSeconds(now - *last) <= 60.0)
        return;
    const auto time = storedDate(defaults, "fileContentCachingUpdateTime");
    if (!time || hourAndMinute(*time) != hourAndMinute(now))
        return;
    defaults.set("fileContentCachingUpdateLastTime", durationToSeconds(now.time_since_epoch()));
    timedRefreshIndexes = indexes();
}

void ContentIndexManager::performNextTimedIndexRefresh()
{
    MainQueue::post([this, alive = std::weak_ptr(lifetime)] {
        if (!alive.lock())
            return;
        if (timedRefreshCurrentIndex) {
            if (timedRefreshCurrentIndex->state() != ContentIndex::ContentIndexLMDBState::none)
                return;
            const bool cancelled = timedRefreshCurrentIndex->shouldCancel;
            timedRefreshCurrentIndex.reset();
            if (cancelled)
                timedRefreshIndexes.clear();
        }
        if (timedRefreshIndexes.empty())
            return;
        timedRefreshCurrentIndex = timedRefreshIndexes.front();
        timedRefreshIndexes.erase(timedRefreshIndexes.begin());
        auto& index = *timedRefreshCurrentIndex;
        if (index.isOnLegacyLMDBFormat() && !index.hasTextContent() && !index.isShared()) {
            index.setDirty();
            try {
                index.saveDocumentInfo();
            } catch (const std::exception&) {
            }
        }
        startRefresh(index);
    });
}

void ContentIndexManager::cancelAll()
{
    timedRefreshCurrentIndex.reset();
    timedRefreshIndexes.clear();
    for (const auto& index : indexes())
        if (index->state() != ContentIndex::ContentIndexLMDBState::none)
            index->cancel();
}

} // namespace tarnivo

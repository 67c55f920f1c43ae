/*
 * Decides when a cache is due for a rebuild and runs that rebuild in the background. The timed
 * check weighs the caching switches, the update policy and the age of the cache, then goes through
 * refresh like a direct request. refresh reserves the cache and puts runBuildOperation on one
 * queue shared by all caches. The state has to be back at none before another refresh is accepted.
 */
#include "caches/DataConvertible.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"

#include "core/MainQueue.h"
#include "core/SerialQueue.h"
#include "platform/power/SleepInhibitor.h"
#include "query/DateHelper.h"

#include <cmath>

namespace tarnivo {

SerialQueue& ContentIndex::indexBuildQueue()
{
    static SerialQueue queue("com.vantrelle.Tarnivo.indexBuild");
    return queue;
}

bool ContentIndex::reserveForBuild()
{
    // Test and change happen in one locked access, so of two simultaneous refreshes just one gets
    // true.
    return state_.access([](auto& state) {
        if (state != ContentIndexLMDBState::none)
            return false;
        state = ContentIndexLMDBState::waitingToBuild;
        return true;
    });
}

void ContentIndex::endBuild()
{
    state_.access([](auto& state) { state = ContentIndexLMDBState::none; });
}

void ContentIndex::refresh(bool userInitiated)
{
    if (!reserveForBuild())
        return;
    // The captured pointer keeps the cache alive until the operation has run, so the cache must be
    // owned by a shared_ptr.
    indexBuildQueue().addOperation([self = shared_from_this(), userInitiated] {
        setBackgroundPriorityOfThisThread();
        self->runBuildOperation(userInitiated);
    });
}

void ContentIndex::runBuildOperation(bool userInitiated)
{
    // build() is not reached on this path, so the state is released here; otherwise
    // reserveForBuild would refuse later refreshes.
    if (shouldCancel || !targetURL || !isTargetMounted()) {
        shouldCancel = false;
        endBuild();
        services->buildOperationEnded();
        return;
    }
    resolveTargetBookmarkForSandbox(userInitiated);
    MainQueue::post(services->rebuildLocationPopups);
    try {
        build({*targetURL}, userInitiated, documentInfo.lastIndexMode);
    } catch (const std::exception& failure) {
        services->showErrorAlert(ContentIndexError::errorOf(failure));
    }
    MainQueue::post(services->rebuildLocationPopups);
    shouldCancel = false;
    services->buildOperationEnded();
}

Preferences::CachingUpdatesTag ContentIndex::updateTiming() const
{
    if (updatesEvery != Preferences::CachingUpdatesTag::defaultTiming)
        return updatesEvery;
    const auto& defaults = *services->defaults;
    return Preferences::cachingUpdatesTag(Preferences::integer(Preferences::Keys::updateCachesEvery, defaults))
        .value_or(Preferences::CachingUpdatesTag::defaultTiming);
}

bool ContentIndex::upgradeStorageEngineIfEligible()
{
    if (!isOnLegacyLMDBFormat() || hasTextContent() || isShared())
        return false;
    setDirty();
    try {
        saveDocumentInfo();
    } catch (const std::exception&) {
        // The build saves again first and reports a lasting failure.
    }
    refresh(false);
    return true;
}

bool ContentIndex::scheduleRefreshIfNeeded()
{
    using Tag = Preferences::CachingUpdatesTag;
    const auto& defaults = *services->defaults;
    if (!Preferences::boolValue(Preferences::Keys::diskCatalogCaching, defaults) ||
        Preferences::boolValue(Preferences::Keys::fileContentCachingTimeUpdatesEnabled, defaults) || isBusy())
        return false;
    const Tag policy = updateTiming();
    if (policy == Tag::never)
        return false;
    // Comes after the check for never but before the age tests, so an eligible legacy cache is
    // rebuilt even when it is not due.
    if (upgradeStorageEngineIfEligible())
        return true;
    if (policy == Tag::appRestart && !hasBeenUpdated.exchange(true)) {
        refresh(false);
        return true;
    }
    const double now = durationToSeconds(services->clock->now().time_since_epoch());
    // The offset puts the stored time on the same epoch as now; without it the comparisons below
    // mean nothing.
    const double last = documentInfo.lastUpdated + referenceDateOffset;
    if (policy == Tag::day) {
        auto calendar = currentCalendar();
        const auto today = startOfDay(*calendar, now);
        // The calendar gives the next midnight because a day with a clock change does not last
        // 86400 seconds.
        const auto tomorrow = startOfDay(*calendar, now, 1);
        if (!today || !tomorrow || last < *today || last >= *tomorrow) {
            refresh(false);
            return true;
        }
    }
    const auto interval = Preferences::seconds(policy);
    // Taking the absolute difference makes a last update dated in the future count as stale too,
    // once it is further off than the interval.
    if (!interval || std::fabs(now - last) <= *interval)
        return false;
    refresh(false);
    return true;
}

} // namespace tarnivo

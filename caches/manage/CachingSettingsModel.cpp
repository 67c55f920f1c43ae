/*
 * Keeps the settings pane's list of caches and its selection, and carries out the user's actions
 * on them through the functions and managers in its Environment. Actions that ask the user
 * something are put off to the next main-thread turn, and most end in reload(), which reads the
 * list again, drops a stale selection and notifies. Notifications about preferences, activities
 * and disks lead to the same refresh. A timer chain repaints the rows at the pace their ages need.
 * Upgrading a shared cache does its file work on a queue and returns to the main thread with the
 * result.
 */
#include "caches/manage/CachingSettingsModel.h"

#include <algorithm>

#include "caches/index/ContentIndexPrompts.h"
#include "caches/manage/CacheRowPresentation.h"
#include "core/ActivityController.h"
#include "core/ActivityItem.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/OperationQueue.h"
#include "core/Preferences.h"
#include "platform/volumes/DiskInfoManager.h"

namespace tarnivo {

namespace {

OperationQueue& upgradeQueue()
{
    // Made at the first upgrade and shared by all models from then on.
    static OperationQueue queue(1, "CacheUpgrade");
    return queue;
}

bool existsNow(const std::filesystem::path& path)
{
    // With the error_code overload a path that can't be examined counts as missing and does not
    // throw.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

bool isTargetThere(const ContentIndex& cache)
{
    return cache.targetURL && existsNow(*cache.targetURL);
}

} // namespace

std::shared_ptr<CachingSettingsModel> CachingSettingsModel::create(Environment environment, bool observesNotifications)
{
    std::shared_ptr<CachingSettingsModel> model(new CachingSettingsModel(std::move(environment)));
    // Done after construction, because weak_from_this() is still empty inside the constructor.
    if (observesNotifications)
        model->startObserving();
    return model;
}

CachingSettingsModel::CachingSettingsModel(Environment environment) : environment(std::move(environment)) {}

CachingSettingsModel::~CachingSettingsModel()
{
    // The callbacks hold weak pointers and would do nothing after this, but the center would go on
    // keeping them.
    for (auto id : observers)
        NotificationCenter::defaultCenter().removeObserver(id);
}

ContentIndexManager& CachingSettingsModel::manager() const
{
    return *environment.manager;
}

ContentIndexPrompts& CachingSettingsModel::prompts() const
{
    return *environment.prompts;
}

void CachingSettingsModel::report(const std::exception& failure) const
{
    if (environment.showError)
        environment.showError(ContentIndexError::errorOf(failure));
}

void CachingSettingsModel::setSelectedID(std::optional<Uuid> id)
{
    selectedID_ = id;
    changeObservers.notify();
}

std::shared_ptr<ContentIndex> CachingSettingsModel::selectedCache() const
{
    if (!selectedID_)
        return nullptr;
    auto found = std::ranges::find_if(caches_, [&](const auto& cache) { return cache->id == *selectedID_; });
    return found == caches_.end() ? nullptr : *found;
}

bool CachingSettingsModel::canRefresh() const
{
    auto selected = selectedCache();
    // No selection becomes an empty list, which the static overload refuses. The Environment's
    // function, when set, stands in for the manager's own flag.
    return canRefresh(selected ? Caches{selected} : Caches{},
                      environment.isDoingScheduledRefresh ? environment.isDoingScheduledRefresh()
                                                          : manager().isDoingScheduldedRefresh());
}

bool CachingSettingsModel::canRefresh(const Caches& caches, bool isDoingScheduledRefresh)
{
    // The empty list needs its own test, since all_of is true for it.
    if (caches.empty() || isDoingScheduledRefresh)
        return false;
    return std::ranges::all_of(caches, [](const auto& cache) { return isTargetThere(*cache) && !cache->isBusy(); });
}

std::shared_ptr<ActivityItem> CachingSettingsModel::activity(const ContentIndex& cache) const
{
    return environment.activities->isActivityForID(cache.id);
}

void CachingSettingsModel::reload()
{
    caches_ = environment.cacheSource ? environment.cacheSource() : manager().indexes();
    // Runs after the new list is in place, so a selection whose cache is gone is cleared before
    // anyone is notified.
    if (selectedID_ && !selectedCache())
        selectedID_.reset();
    bumpRevision();
    updateTicks();
}

void CachingSettingsModel::moveSelection(int delta)
{
    if (caches_.empty())
        return;
    const auto count = int(caches_.size());
    // Looks for the position and not just the cache, so the step can be clamped: in a list of
    // three, index 2 with a delta of 1 stays at 2. With no selection, a step down starts at the
    // first row and any other at the last.
    auto found = std::ranges::find_if(caches_, [&](const auto& cache) { return cache->id == selectedID_; });
    int index;
    if (found != caches_.end())
        index = std::clamp(int(found - caches_.begin()) + delta, 0, count - 1);
    else
        index = delta > 0 ? 0 : count - 1;
    setSelectedID(caches_[std::size_t(index)]->id);
}

void CachingSettingsModel::bumpRevision()
{
    // Notifies even when the list itself is the same, since a row's text also changes with time
    // and activity.
    ++revision_;
    changeObservers.notify();
}

std::optional<double> CachingSettingsModel::neededTickInterval() const
{
    // The row that changes fastest decides. Ages of 30 seconds, 10 minutes and 2 hours ask for 1,
    // 60 and 3600 seconds, so the result is 1. A busy cache asks for 1 whatever its age. The
    // result stays empty when no row changes with time, and the timer then stops.
    std::optional<double> needed;
    const double now = CacheRowPresentation::secondsSince2001(environment.clock->now());
    for (const auto& cache : caches_) {
        double interval = 3600;
        if (cache->isBusy())
            interval = 1;
        else if (cache->documentInfo.lastUpdated <= ContentIndex::distantPast)
            continue; // "Not cached yet" stays
        else if (const double age = now - cache->documentInfo.lastUpdated; age < 60)
            interval = 1;
        else if (age < 3600)
            interval = 60;
        needed = std::min(needed.value_or(interval), interval);
    }
    return needed;
}

void CachingSettingsModel::updateTicks()
{
    const auto needed = neededTickInterval();
    if (!needed) {
        // `tick` is the one strong owner of the token, so resetting it makes the pending callback
        // expire.
        tick.reset();
        return;
    }
    // A chain that is fast enough is left alone, so frequent calls don't keep pushing the next
    // tick back. One running at 1 second when 60 would do slows down by itself after its next
    // tick.
    if (tick && runningInterval <= *needed)
        return;
    // Replacing the token ends the slower chain: its callback finds the old token expired and
    // posts nothing more. Without this two chains would run side by side.
    tick = std::make_shared<int>();
    // Set before scheduleTick(), which reads it for the delay.
    runningInterval = *needed;
    scheduleTick(tick);
}

void CachingSettingsModel::scheduleTick(std::weak_ptr<int> token)
{
    // Each callback posts the next one, so the chain lives as long as both the model and its
    // token. Capturing the token weakly is what lets updateTicks() end it.
    MainQueue::postAfter(runningInterval, [weak = weak_from_this(), token] {
        auto self = weak.lock();
        if (!self || token.expired())
            return;
        self->bumpRevision();
        // The next tick at the pace the rows need now, which may be slower.
        const auto needed = self->neededTickInterval();
        if (!needed) {
            self->tick.reset();
            return;
        }
        self->runningInterval = *needed;
        self->scheduleTick(token);
    });
}

void CachingSettingsModel::startObserving()
{
    auto& center = NotificationCenter::defaultCenter();
    auto weak = weak_from_this();
    observers.push_back(center.addObserver(
        Preferences::DidChangeNotification,
        [weak](const Notification&) {
            if (auto self = weak.lock())
                self->reload();
        },
        NotificationCenter::Delivery::mainQueue));
    observers.push_back(center.addObserver(
        ActivityController::StatusChangedNotification,
        [weak](const Notification&) {
            if (auto self = weak.lock()) {
                // The list of caches is not read again here; the rows are repainted, and the ticks
                // are updated because a cache that became busy needs the 1-second pace.
                self->bumpRevision();
                self->updateTicks();
            }
        },
        NotificationCenter::Delivery::mainQueue));
    // Disks mounted and unmounted.
    observers.push_back(DiskInfoManager::didChange([weak] {
        if (auto self = weak.lock())
            self->reload();
    }));
}

void CachingSettingsModel::onNextTurn(std::function<void(CachingSettingsModel&)> work)
{
    // The caller's event finishes before `work` opens a dialog. If the model is gone by then the
    // work is dropped; otherwise `self` keeps it alive until the work returns, even through a long
    // dialog.
    MainQueue::post([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock())
            work(*self);
    });
}

void CachingSettingsModel::add()
{
    onNextTurn([](CachingSettingsModel& self) {
        // Both a missing chooser and a cancelled choice give an empty optional, and nothing
        // changes.
        auto chosen = self.environment.chooseItemsToAdd ? self.environment.chooseItemsToAdd() : std::nullopt;
        if (!chosen)
            return;
        self.manager().userDropped(*chosen);
        self.reload();
    });
}

void CachingSettingsModel::drop(const std::vector<std::filesystem::path>& urls)
{
    if (urls.empty())
        return;
    // The paths are copied, because the caller's vector may be gone by the next turn.
    onNextTurn([urls](CachingSettingsModel& self) {
        self.manager().userDropped(urls);
        self.reload();
    });
}

void CachingSettingsModel::removeSelected()
{
    auto selected = selectedCache();
    if (!selected)
        return;
    // Captures the cache itself and not the selection, so the answer applies to the cache named in
    // the question even if the selection moves meanwhile.
    onNextTurn([selected](CachingSettingsModel& self) {
        const auto answer = self.prompts().runAlert({.message = "Remove the cache for \u201c" + selected->displayName + "\u201d?",
                                                     .informativeText = "Any cache being updated is stopped first.",
                                                     .buttons = {"Remove", "Cancel"}});
        // Buttons count from 0 in the order given, so just "Remove" goes on.
        if (answer.button == 0u)
            self.removeWhenIdle(selected, 0);
    });
}

void CachingSettingsModel::removeWhenIdle(const std::shared_ptr<ContentIndex>& cache, int attempt)
{
    // Waits for a busy cache by posting itself again, which leaves the main thread free. The wait
    // is bounded: after `removeRetries` rounds the cache is removed even if it still reports being
    // busy.
    if (cache->isBusy() && attempt < removeRetries) {
        // Cancelling is asked for once, in the first round; later rounds just look again. The
        // activity is preferred when there is one, and the cache is told directly otherwise.
        if (attempt == 0) {
            if (auto item = activity(*cache))
                item->cancel();
            else
                cache->cancel();
        }
        MainQueue::postAfter(removeRetryInterval, [weak = weak_from_this(), cache, attempt] {
            if (auto self = weak.lock())
                self->removeWhenIdle(cache, attempt + 1);
        });
        return;
    }
    manager().remove(cache);
    reload();
}

void CachingSettingsModel::prepareForUpdate(ContentIndex& cache)
{
    // All three conditions must hold: old format, a last index mode of off, and not shared. Any
    // other cache goes into the update unmarked.
    if (cache.isOnLegacyLMDBFormat() && cache.documentInfo.lastIndexMode == ContentIndex::ContentIndexMode::off &&
        !cache.isShared()) {
        cache.setDirty();
        try {
            cache.saveDocumentInfo();
        } catch (const std::exception& failure) {
            // A failed save is logged and not thrown, so refreshSelected() still goes on to
            // refresh the cache.
            LogFunc(std::string("the cache's information was not saved: ") + failure.what());
        }
    }
}

void CachingSettingsModel::refreshSelected()
{
    auto selected = selectedCache();
    // The selection is read now, so a change before the next turn or during the question doesn't
    // alter which cache is refreshed.
    onNextTurn([list = selected ? Caches{selected} : Caches{}](CachingSettingsModel& self) {
        const auto update = ContentIndexManager::showAlertAskingWhetherToUpdateOrRecreate();
        // Three answers are possible: empty gives up, true updates, false recreates.
        if (!update)
            return;
        for (const auto& cache : list) {
            if (*update) {
                prepareForUpdate(*cache);
            } else {
                // Recreating marks the cache dirty without the conditions that prepareForUpdate()
                // checks.
                cache->setDirty();
                try {
                    cache->saveDocumentInfo();
                } catch (const std::exception& failure) {
                    LogFunc(std::string("the cache's information was not saved: ") + failure.what());
                }
            }
            cache->refresh(true);
        }
        self.bumpRevision();
        // The refreshed caches may be busy now, which calls for a faster tick than the one
        // running.
        self.updateTicks();
    });
}

void CachingSettingsModel::setIndexMode(ContentIndex::ContentIndexMode mode, ContentIndex& cache)
{
    // Choosing the mode already in force skips changeMode() but still reloads.
    if (cache.documentInfo.lastIndexMode != mode) {
        try {
            cache.changeMode(mode);
        } catch (const std::exception& failure) {
            report(failure);
            // Leaves without a reload; the error has been shown and the list stays as it was.
            return;
        }
    }
    reload();
}

void CachingSettingsModel::setUpdatesEvery(Preferences::CachingUpdatesTag tag, ContentIndex& cache)
{
    cache.updatesEvery = tag;
    // The new frequency is set on the cache object first, so that the manager's save comes after
    // the change.
    manager().save();
    reload();
}

void CachingSettingsModel::changeTarget(const std::shared_ptr<ContentIndex>& cache)
{
    onNextTurn([cache](CachingSettingsModel& self) {
        try {
            cache->userPickTarget(self.prompts());
        } catch (const std::exception& failure) {
            self.report(failure);
            // When picking the target throws, neither the save nor the reload takes place.
            return;
        }
        self.manager().save();
        self.reload();
    });
}

void CachingSettingsModel::upgradeShared(const std::shared_ptr<ContentIndex>& cache)
{
    // Other caches are passed over silently: the upgrade is for shared ones in the old format that
    // are idle at the time of the call.
    if (!cache->isShared() || !cache->isOnLegacyLMDBFormat() || cache->isBusy())
        return;
    onNextTurn([cache](CachingSettingsModel& self) {
        const auto answer = self.prompts().runAlert(
            {.message = "Upgrade the shared cache \u201c" + cache->displayName + "\u201d?",
             .informativeText = "Every computer that uses the updated DB will need Tarnivo v1.42 or later. Older "
                                "versions keep using the old file, which this computer will stop updating.\n\nNext, "
                                "choose where to save the upgraded cache. If another computer has already upgraded "
                                "it, choose that file.",
             .buttons = {"Continue", "Cancel"}});
        if (answer.button != 0u)
            return;
        // Comes before `remoteDBFile` is read, so that the proposed name rests on the resolved
        // location. The name is the file's stem, or the display name when there is no remote file.
        cache->resolveRemoteDBBookmark();
        const auto proposed = cache->remoteDBFile ? cache->remoteDBFile->stem().string() : cache->displayName;
        auto chosen = self.prompts().chooseNewFile(proposed, ContentIndex::fileExtension(true));
        if (!chosen)
            return;
        // The copy or the new file may take a while: off the main thread, the answer back on it.
        auto& registry = self.manager();
        // The registry is captured by reference apart from the model, so the result can be saved
        // even after the model is gone; the manager therefore has to outlive the job. The cache is
        // held by a shared pointer for the same span.
        upgradeQueue().addOperation([weak = self.weak_from_this(), &registry, cache, chosen = *chosen] {
            // Has three states: empty means the upgrade threw and `error` says why, true needs no
            // more than saving, and false also needs a refresh.
            std::optional<bool> adopted;
            Error error;
            try {
                adopted = cache->upgradeSharedCache(chosen);
            } catch (const std::exception& thrown) {
                error = ContentIndexError::errorOf(thrown);
            }
            // The registry, the cache's refresh and the model are touched back on the main thread.
            MainQueue::post([weak, &registry, cache, adopted, error] {
                auto self = weak.lock();
                if (!adopted) {
                    if (self && self->environment.showError)
                        self->environment.showError(error);
                    return;
                }
                // Saved for both true and false, and before the refresh starts.
                registry.save();
                if (!*adopted)
                    cache->refresh(true);
                if (self)
                    self->reload();
            });
        });
    });
}

std::optional<std::filesystem::path> CachingSettingsModel::databaseFileToReveal(
    const std::optional<std::filesystem::path>& remote, const std::filesystem::path& local)
{
    // The remote file comes first when it can be reached; the local one is the fallback, for
    // example while the remote disk is not mounted. With neither there, the empty result makes
    // showInFinder() beep.
    if (remote && existsNow(*remote))
        return remote;
    if (existsNow(local))
        return local;
    return std::nullopt;
}

void CachingSettingsModel::showInFinder(ContentIndex& cache)
{
    // Resolved first, because the next line reads `remoteDBFile`.
    cache.resolveRemoteDBBookmark();
    if (auto file = databaseFileToReveal(cache.remoteDBFile, cache.localDBFile)) {
        if (environment.reveal)
            environment.reveal(*file);
    } else if (environment.beep) {
        environment.beep();
    }
}

void CachingSettingsModel::showHelp()
{
    if (environment.showHelp)
        environment.showHelp();
}

void CachingSettingsModel::cancel(ActivityItem& item)
{
    item.cancel();
}

} // namespace tarnivo

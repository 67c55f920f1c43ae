#include "caches/DataConvertible.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"

#include "core/ActivityItem.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/fs/DirectoryIterator.h"

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

namespace tarnivo {

namespace {

std::optional<dev_t> volumeOf(const std::filesystem::path& url)
{
    struct stat info {};
    if (::stat(url.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

std::optional<double> folderDateSince2001(const std::filesystem::path& url)
{
    struct statx info {};
    if (::statx(AT_FDCWD, url.c_str(), 0, STATX_MTIME, &info) != 0 || !(info.stx_mask & STATX_MTIME))
        return std::nullopt;
    return static_cast<double>(info.stx_mtime.tv_sec) + info.stx_mtime.tv_nsec / 1e9 - referenceDateOffset;
}

// Runs its function at every way out of a scope.
template <typename Fn> struct AtExit {
    Fn fn;
    ~AtExit() { fn(); }
};
template <typename Fn> AtExit(Fn) -> AtExit<Fn>;

} // namespace

Error ContentIndexError::errorOf(const std::exception& failure)
{
    if (const auto* own = dynamic_cast<const ContentIndexError*>(&failure); own && own->cause)
        return *own->cause;
    if (const auto* system = dynamic_cast<const std::system_error*>(&failure))
        return Error{"POSIX", system->code().value(), system->what()};
    return Error{"ContentIndex", -1, failure.what()};
}

bool ContentIndex::badLocations(const std::filesystem::path& folder)
{
    const auto& path = folder.string();
    return path == "/Volumes" || path == "/Volumes/" || path.starts_with("/System") ||
           path.find("/Windows/") != std::string::npos || path.find("/Windows.old/") != std::string::npos;
}

bool ContentIndex::waitUntilClosed(double timeout)
{
    const auto deadline = services->clock->uptime() + secondsToDuration(timeout);
    for (;;) {
        if (openCount_.read([](const Opened& opened) { return opened.count < 1; }))
            return true;
        if (services->clock->uptime() >= deadline)
            return false;
        services->sleep(secondsToDuration(0.05));
    }
}

void ContentIndex::build(const std::vector<std::filesystem::path>& items, bool alwaysMirror,
                         ContentIndexMode indexMode)
{
    LogFunc(id.toString());
    state_.access([](auto& state) { state = ContentIndexLMDBState::building; });
    shouldCancel = false;
    const auto keepAwake = services->keepAwake("Building content index");
    auto activity =
        ActivityItem::create(id, "Caching \"" + displayName + "\"", "Cached", "Caching",
                             ActivityItem::Image::cache, false, weak_from_this(), services->activities);
    MainQueue::post([activity, total = documentInfo.numberOfFSItems] {
        activity->setTotalUnitCount(total);
        activity->save();
    });
    AtExit ending{[&] {
        MainQueue::post([activity] { activity->remove(); });
        endBuild();
    }};

    if (documentInfo.isDirty) {
        if (!waitUntilClosed(120)) {
            LogFunc(displayName + ": still open after 120s, rebuild postponed.");
            return;
        }
        std::error_code ignored;
        std::filesystem::remove(localDBFile, ignored);
    }
    documentInfo.lastIndexMode = indexMode;
    documentInfo.isDirty = false;
    saveDocumentInfo();
    open();

    const std::optional<dev_t> startVolume = items.empty() ? std::nullopt : volumeOf(items.front());
    std::int64_t numberOfFSItems = 0;
    std::vector<std::filesystem::path> stack = items;
    try {
        while (!stack.empty() && !shouldCancel)
            walkFolder(stack, startVolume, indexMode, activity, numberOfFSItems);
        storage_->finishIndexing();
        if (!shouldCancel) {
            documentInfo.lastUpdated =
                durationToSeconds(services->clock->now().time_since_epoch()) - referenceDateOffset;
            documentInfo.numberOfFSItems = numberOfFSItems;
            saveDocumentInfo();
            purge();
            close();
            // Still open after the wait, the mirror copies nothing and says so.
            if (isShared())
                waitUntilClosed(10);
            mirrorIfNeeded(alwaysMirror);
        } else {
            close();
            discardLocalAndRestoreSharedCopy(10);
        }
    } catch (const std::exception& failure) {
        services->showErrorAlert(ContentIndexError::errorOf(failure));
        close();
    }
    MainQueue::post([changed = services->cacheListChanged] { changed(); });
    LogFunc(id.toString());
}

void ContentIndex::pauseWhileTheUserIsBusy(const std::shared_ptr<ActivityItem>& activity)
{
    bool paused = false;
    for (;;) {
        const bool searching = services->anySearchesInProgress();
        if (!searching && !services->anyNewlyVisibleNodes() && !services->extractionIsBusy())
            break;
        std::string note = searching                      ? "Paused \u2014 waiting for a search to finish"
                           : services->extractionIsBusy() ? "Paused \u2014 waiting for text import to finish"
                                                          : "Paused";
        MainQueue::post([activity, note] {
            activity->setStatusNote(note);
            activity->save();
        });
        paused = true;
        services->sleep(secondsToDuration(1));
        if (shouldCancel)
            break;
    }
    if (paused)
        MainQueue::post([activity] {
            activity->setStatusNote(std::nullopt);
            activity->save();
        });
}

void ContentIndex::walkFolder(std::vector<std::filesystem::path>& stack, std::optional<dev_t> startVolume,
                              ContentIndexMode indexMode, const std::shared_ptr<ActivityItem>& activity,
                              std::int64_t& numberOfFSItems)
{
    pauseWhileTheUserIsBusy(activity);
    if (shouldCancel)
        return;
    const std::filesystem::path folder = stack.back();
    stack.pop_back();
    // Read before the listing, so that an entry made meanwhile leaves the folder changed.
    const auto date = folderDateSince2001(folder);
    auto listing = DirectoryIterator::urlContentsOfDirectory(folder.string());
    if (listing.errorNumber != 0) {
        // Ejected or refused while we walk: its items stay as they were.
        LogFunc("cannot list " + folder.string() + ": " + std::generic_category().message(listing.errorNumber));
        return;
    }
    std::vector<std::filesystem::path> files;
    for (auto& file : listing.files)
        if (badNames(file))
            files.emplace_back(std::move(file));
    std::vector<std::filesystem::path> folders;
    for (auto& sub : listing.directories) {
        if (!badNames(sub) || badLocations(sub))
            continue;
        if (startVolume && volumeOf(sub) != startVolume)
            continue;
        folders.emplace_back(std::move(sub));
    }
    stack.insert(stack.end(), folders.begin(), folders.end());
    std::vector<std::filesystem::path> localItems = files;
    localItems.insert(localItems.end(), folders.begin(), folders.end());

    const auto progressHandler = [activity](float percentage) {
        MainQueue::post([activity, percentage] {
            activity->setCurrentItemPercentage(percentage);
            activity->save();
        });
    };
    // A folder's item carries its date only once every file of its listing is stored: until then it
    // is dated 0, so a build that dies half-way through its files leaves it changed for the next one.
    auto item = findItem(folder);
    if (!item && !(item = insert(folder)))
        return;
    const bool changed = !date || item->modificationDate == 0 ||
                         std::fabs(static_cast<double>(item->modificationDate) - *date) >= 1.0;
    if (changed) {
        add(files, item->fsid, indexMode, activity, progressHandler, numberOfFSItems);
        if (item->modificationDate == 0 && item->fsid != rootItem().fsid && date && !shouldCancel) {
            item->modificationDate = dateToInt32(date);
            write(*item);
        }
    } else {
        numberOfFSItems += static_cast<std::int64_t>(files.size());
        if (progressIsDue(0.2))
            updateActivityItemProgress(activity, folder, numberOfFSItems);
    }
    removeExtraFiles(localItems, item->fsid);
}

} // namespace tarnivo

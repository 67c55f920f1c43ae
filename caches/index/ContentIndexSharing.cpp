#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"

#include "caches/ContentIndexDB.h"
#include "caches/SimpleLMDB.h"
#include "core/ActivityItem.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "platform/bookmarks/Bookmark.h"
#include "platform/volumes/DiskMountUnmountNotification.h"

#include <mutex>

namespace tarnivo {

namespace {

// Grows by one at every volume mount and unmount, so an unreachable shared copy is tried again only
// after the volumes changed.
class MountGenerationCounter {
  public:
    static std::int64_t current()
    {
        static const std::shared_ptr<MountGenerationCounter> counter = [] {
            auto made = std::make_shared<MountGenerationCounter>();
            DiskMountUnmountNotification::onNotification([weak = std::weak_ptr(made)] {
                if (auto counter = weak.lock()) {
                    std::lock_guard hold(counter->lock);
                    ++counter->generation;
                }
            });
            return made;
        }();
        std::lock_guard hold(counter->lock);
        return counter->generation;
    }

  private:
    std::mutex lock;
    std::int64_t generation = 0;
};

// Mirroring replaces a shared copy whole, by a rename, so the file its bookmark named is gone while the
// same cache lies under the same name. Only a cache file this program opens as its own stands for it:
// whatever else lies there (a link, a look-alike, another program's database) is never mirrored to.
bool isCacheFile(const std::filesystem::path& file)
{
    return ContentIndexDB::isCacheFile(file) || SimpleLMDB::isStoreFile(file);
}

} // namespace

void ContentIndex::buildRemoteDBBookmark()
{
    if (!remoteDBFile)
        return;
    if (auto bookmark = Bookmark::bookmarkData(*remoteDBFile))
        remoteDBBookmark = std::move(bookmark);
    else if (!shouldCancel)
        services->showErrorAlert(
            Error{"ContentIndex", -1, "No bookmark can be made for " + remoteDBFile->string()});
}

void ContentIndex::resolveRemoteDBBookmark()
{
    if (!remoteDBBookmark || remoteDBFile)
        return;
    const auto generation = MountGenerationCounter::current();
    if (generation == lastRemoteDBResolveGeneration_)
        return;
    lastRemoteDBResolveGeneration_ = generation;
    auto resolved = Bookmark::resolve(*remoteDBBookmark, isCacheFile);
    if (!resolved) {
        LogFunc("Failed to resolve remote DB bookmark (" + std::to_string(resolved.error().code) +
                "): " + resolved.error().message);
        remoteDBFile.reset();
        showRemoteUnavailableSignal();
        return;
    }
    remoteDBFile = resolved->path;
    if (resolved->stale)
        buildRemoteDBBookmark();
    clearRemoteUnavailableSignal();
}

void ContentIndex::resolveRemoteIfLocalFileMissing()
{
    std::error_code error;
    if (!remoteDBFile && remoteDBBookmark && !std::filesystem::exists(localDBFile, error))
        resolveRemoteDBBookmark();
}

std::shared_ptr<ActivityItem> ContentIndex::remoteUnavailableActivity() const
{
    return remoteUnavailableActivity_->value();
}

void ContentIndex::showRemoteUnavailableSignal()
{
    std::shared_ptr<ActivityItem> item;
    remoteUnavailableActivity_->access([&](std::shared_ptr<ActivityItem>& shown) {
        if (shown)
            return;
        shown = ActivityItem::create(std::nullopt,
                                     "Cache \u201c" + displayName + "\u201d: synced copy unavailable", "", "",
                                     ActivityItem::Image::cache, true, {}, services->activities);
        item = shown;
    });
    if (!item)
        return;
    MainQueue::post([item, box = std::weak_ptr(remoteUnavailableActivity_)] {
        item->setStatusNote("Searching the local copy.");
        item->setCancelFunc([box](ActivityItem& stopped) {
            stopped.remove();
            if (auto owner = box.lock())
                owner->access([&](std::shared_ptr<ActivityItem>& shown) {
                    if (shown.get() == &stopped)
                        shown.reset();
                });
        });
    });
}

void ContentIndex::clearRemoteUnavailableSignal()
{
    std::shared_ptr<ActivityItem> item;
    remoteUnavailableActivity_->access([&](std::shared_ptr<ActivityItem>& shown) { item = std::move(shown); });
    if (item)
        item->remove();
}

} // namespace tarnivo

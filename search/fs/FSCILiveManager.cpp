/*
 * Keeps one shared name cache per disk key, so that everyone asking for a volume meets in the same
 * object. A path is first resolved to its volume, then the volume's key is looked up in the one
 * table. The purges shrink that table or the caches in it; a caller's shared pointer keeps a
 * dropped cache alive until it lets go.
 */
#include "search/fs/FSCILiveManager.h"

#include "platform/fs/FSUtilities.h"

namespace tarnivo {

FSCILiveManager::VolumeOfPath FSCILiveManager::volumesOf(FSUtilities& fsUtilities)
{
    // Captures a reference, so `fsUtilities` must outlive every copy of this function.
    return [&fsUtilities](const std::string& path) {
        Volume volume;
        volume.path = fsUtilities.profile().diskPathFromFullPath(path);
        volume.key = FSUtilities::keyForDisk(volume.path, fsUtilities.profile());
        return volume;
    };
}

FSCILiveManager::FSCILiveManager(std::shared_ptr<const Clock> clock, VolumeOfPath volumeOfPath)
    : clock_(std::move(clock)),
      volumeOfPath(volumeOfPath ? std::move(volumeOfPath) : volumesOf(FSUtilities::shared()))
{
}

std::shared_ptr<FSCILive> FSCILiveManager::liveCache(const std::string& forVolumeContaining,
                                                     bool createIfMissing)
{
    const Volume volume = volumeOfPath(forVolumeContaining);
    if (volume.key.empty())
        return nullptr;
    // Lookup and insertion share one access, so two threads asking for a new volume get the same
    // cache.
    return caches.access([&](auto& table) -> std::shared_ptr<FSCILive> {
        if (const auto found = table.find(volume.key); found != table.end())
            return found->second;
        if (!createIfMissing)
            return nullptr;
        auto cache = std::make_shared<FSCILive>(volume.path, volume.key, clock_);
        table.emplace(volume.key, cache);
        return cache;
    });
}

void FSCILiveManager::purgeByDate(Clock::Date referenceDate, double staleInterval)
{
    const Clock::Duration limit = secondsToDuration(staleInterval);
    caches.access([&](auto& table) {
        // Strictly more: with 3600, a cache last used exactly 3600 seconds before stays.
        std::erase_if(table,
                      [&](const auto& entry) { return referenceDate - entry.second->lastAccess() > limit; });
    });
}

void FSCILiveManager::purgeBySize(std::size_t maxBytesPerDisk)
{
    // Works on a copy of the list, so evicting does not hold up the table.
    for (const auto& cache : allCaches())
        cache->evictToFit(maxBytesPerDisk);
}

std::vector<std::shared_ptr<FSCILive>> FSCILiveManager::allCaches() const
{
    return caches.read([](const auto& table) {
        std::vector<std::shared_ptr<FSCILive>> all;
        for (const auto& [key, cache] : table)
            all.push_back(cache);
        return all;
    });
}

} // namespace tarnivo

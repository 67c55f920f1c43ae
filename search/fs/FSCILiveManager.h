#pragma once

#include "core/Clock.h"
#include "core/Locked.h"
#include "search/fs/FSCILive.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo {

class FSUtilities;

// The live name caches of all volumes, by disk key.
class FSCILiveManager {
  public:
    static constexpr std::size_t maxBytesPerDisk = 10485760; // the crawls' budget per volume
    static constexpr double staleInterval = 3600;            // seconds without use before a cache goes

    struct Volume {
        std::string path; // "/" or the mount point
        std::string key;  // the disk key; empty when the volume can't be read
    };
    // The volume that holds a path.
    using VolumeOfPath = std::function<Volume(const std::string& path)>;
    // The volumes of `fsUtilities`' path profile, with their disk keys.
    static VolumeOfPath volumesOf(FSUtilities& fsUtilities);

    // `volumeOfPath` empty: the volumes of the shared file-system utilities.
    // The program makes one (app/) and gives it to every search's engines.
    explicit FSCILiveManager(std::shared_ptr<const Clock> clock = Clock::shared(),
                             VolumeOfPath volumeOfPath = {});

    const std::shared_ptr<const Clock>& clock() const { return clock_; }

    // The cache of the volume holding `path`; none when the volume's key is empty, or when there is
    // no cache yet and none is to be made.
    std::shared_ptr<FSCILive> liveCache(const std::string& forVolumeContaining, bool createIfMissing);
    // Drops every cache last used more than `staleInterval` seconds before `referenceDate`.
    void purgeByDate(Clock::Date referenceDate, double staleInterval);
    void purgeBySize(std::size_t maxBytesPerDisk);
    std::vector<std::shared_ptr<FSCILive>> allCaches() const;

  private:
    const std::shared_ptr<const Clock> clock_;
    const VolumeOfPath volumeOfPath;
    Locked<std::map<std::string, std::shared_ptr<FSCILive>>> caches;
};

} // namespace tarnivo

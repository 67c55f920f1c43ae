#pragma once

#include "platform/volumes/DiskInfo.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

class DiskInfoManager;

// What the query language reads of the mounted volumes and the user: the platform's volume list, the
// user database's home folder and the volumes' labels; or, for tests, a fixed list, home and names.
// Read on any thread.
class VolumeModel {
  public:
    // The system's volumes as DiskInfoManager::shared() follows them.
    VolumeModel();
    // A fixed list of volumes (`names` by volume path; a volume without one has no name) and home folder.
    VolumeModel(std::vector<DiskInfo> volumes, std::string home, std::map<std::string, std::string> names);

    // Sorted, the root volume first.
    std::vector<DiskInfo> volumes() const;
    // Local volumes that are neither internal nor disk images, in volume order.
    std::vector<DiskInfo> externalDisks() const;
    // The current user's home folder as the user database gives it.
    std::string userHomeDirectory() const;
    // The name the volume is shown under; none for a volume without one. May ask the system.
    std::optional<std::string> localizedName(const DiskInfo& volume) const;
    // The mount point of the volume holding the path: the longest volume path containing it, else "/".
    std::string volumeRootOfPath(std::string_view path) const;
    // The volumes mounted now: the system has one mount table.
    static std::shared_ptr<const VolumeModel> shared();
    // Replaces the shared model (null: back to the system's); call at start-up before queries are
    // parsed, or from a test fixture.
    static void setShared(std::shared_ptr<const VolumeModel> model);

  private:
    std::shared_ptr<const DiskInfoManager> disks;
    std::optional<std::string> home;                         // none: ask the user database
    std::optional<std::map<std::string, std::string>> names; // none: ask the file systems
};

} // namespace tarnivo

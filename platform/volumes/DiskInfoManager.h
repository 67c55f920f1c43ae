#pragma once

#include "platform/volumes/DiskInfo.h"

#include "core/Locked.h"
#include "core/NotificationCenter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnivo {

// The mounted volumes that may be searched. Built from the mount table (pseudo file systems and
// mounts inside system folders left out) and kept current by the libmount monitor on a thread of its
// own; every volume that comes or goes posts "RebuildLocationPopup" once, on the main queue.
// All reads are safe from any thread.
class DiskInfoManager {
  public:
    static constexpr std::string_view RebuildLocationPopupNotification = "RebuildLocationPopup";

    // The process's manager over the system's volumes, made on first use.
    static DiskInfoManager& shared();

    // A manager over the system's volumes that follows mounts and unmounts until it is destroyed.
    DiskInfoManager();
    // A manager over a fixed list, which never changes by itself (tests and previews).
    explicit DiskInfoManager(std::vector<DiskInfo> disks);
    ~DiskInfoManager();
    DiskInfoManager(const DiskInfoManager&) = delete;
    DiskInfoManager& operator=(const DiskInfoManager&) = delete;

    // Sorted by path, the boot volume first.
    std::vector<DiskInfo> volumes() const;
    // Those of volumes() that are local, not internal and not disk images.
    std::vector<DiskInfo> externalDisks() const;
    // The volume whose root is exactly `volumePath`.
    std::optional<DiskInfo> info(const std::string& volumePath) const;
    // Whether an application at `path` lies on a volume other than the root that could start a Mac.
    bool isAppOnNonRootButBootableDisk(const std::string& path) const;

    // Calls `call` on the main queue after every "RebuildLocationPopup", until the answered observer is
    // removed from the default center.
    static NotificationCenter::ObserverID didChange(std::function<void()> call);
    // Posts "RebuildLocationPopup" on the main queue.
    static void postRebuildLocationPopupNotification();

    // The volume mounted at `volumePath` lies on a loop device.
    static bool isDiskImage(const std::string& volumePath);

  private:
    void buildAll();
    void add(DiskInfo disk);
    void remove(const std::string& volumePath);
    void watchForDiskMountOrUnmount();
    void followMountTable();

    Locked<std::vector<DiskInfo>> disks;
    std::thread watcher;
    int wakeFD = -1;
};

} // namespace tarnivo

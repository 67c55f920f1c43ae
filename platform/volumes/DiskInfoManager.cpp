/*
 * Keeps the list of mounted volumes and tells observers when it changes. The default constructor
 * fills the list from the mount table and starts a thread that sleeps on the libmount monitor and
 * an eventfd. A change makes that thread compare table and list, update the list and then post the
 * notifications. Queries read the same Locked list from the callers' threads. The destructor
 * writes to the eventfd and joins the thread before the members it uses go away.
 */
#include "platform/volumes/DiskInfoManager.h"
#include "platform/volumes/DiskMountUnmountNotification.h"

#include "platform/fs/FSErrors.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/MountTable.h"
#include "platform/fs/URLValues.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/NotificationCenter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <libmount/libmount.h>
#include <libudev.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// What a volume shows of itself: pseudo file systems other than memory ones, mounts in system or
// hidden folders and mounts of single files stay out of the list.
bool isVisible(const MountEntry& entry)
{
    // The root is taken before the filters below, so it is listed whatever its file system type.
    if (entry.mountPoint == "/")
        return true;
    if (entry.isPseudo && entry.fsType != "tmpfs" && entry.fsType != "ramfs")
        return false;
    if (FSUtilities::shared().isHidden(entry.mountPoint))
        return false;
    struct stat st {};
    // A mount point that cannot be examined is left out as well.
    return ::stat(entry.mountPoint.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The visible mounts, one per mount point (a later mount on a point hides the earlier one).
std::vector<MountEntry> visibleMounts()
{
    std::vector<MountEntry> visible;
    for (auto& entry : MountTable::read()) {
        if (!isVisible(entry))
            continue;
        // The earlier entry is erased before the later one is appended, so two entries for
        // "/mnt/a" leave one, at the later one's place. followMountTable() matches by mount point
        // and needs them unique.
        std::erase_if(visible, [&](const MountEntry& e) { return e.mountPoint == entry.mountPoint; });
        visible.push_back(std::move(entry));
    }
    return visible;
}

struct DeviceFacts {
    bool isInternal = false;
    bool isDiskImage = false;
};

// Internal or removable, and disk image or not, from udev's view of the block device. A volume with
// no block device behind it lives in this machine's memory (tmpfs) or on a network.
DeviceFacts deviceFacts(const MountEntry& entry)
{
    DeviceFacts facts;
    struct stat st {};
    // Sources that are no block device under "/dev/" end here: a tmpfs counts as internal, a
    // network share does not, and neither is a disk image.
    if (!entry.source.starts_with("/dev/") || ::stat(entry.source.c_str(), &st) != 0 ||
        !S_ISBLK(st.st_mode)) {
        facts.isInternal = !entry.isNetwork;
        return facts;
    }
    udev* context = udev_new();
    if (!context)
        return facts;
    if (udev_device* device = udev_device_new_from_devnum(context, 'b', st.st_rdev)) {
        const char* type = udev_device_get_devtype(device);
        // "removable" and the "loop" name belong to the whole disk, so a partition such as sda1 is
        // traced to its parent sda. udev lends the parent out without a reference of its own: it
        // lives as long as `device`, which is why only `device` is released, and only after the
        // last use of `disk` and the strings.
        udev_device* disk = type && std::strcmp(type, "disk") == 0
                                ? device
                                : udev_device_get_parent_with_subsystem_devtype(device, "block", "disk");
        const char* name = udev_device_get_sysname(disk ? disk : device);
        facts.isDiskImage = name && std::strncmp(name, "loop", 4) == 0;
        const char* removable = disk ? udev_device_get_sysattr_value(disk, "removable") : nullptr;
        const char* bus = udev_device_get_property_value(device, "ID_BUS");
        // USB hard disks often report "removable" as 0, so the bus is asked as well. Either sign
        // is enough to make the disk external.
        bool external = (removable && std::strcmp(removable, "1") == 0) ||
                        (bus && (std::strcmp(bus, "usb") == 0 || std::strcmp(bus, "ieee1394") == 0));
        facts.isInternal = !external && !facts.isDiskImage;
        udev_device_unref(device);
    }
    udev_unref(context);
    return facts;
}

DiskInfo diskInfoFor(const MountEntry& entry)
{
    DiskInfo disk;
    disk.url = entry.mountPoint;
    disk.isMacFS = FSUtilities::isMacFileSystemType(entry.fsType);
    disk.isBackup = disk.isMacFS && FSUtilities::isBackupDisk(disk.url);
    disk.isLocal = !entry.isNetwork;
    // For "/" the base is empty, giving "/System" rather than "//System"; for "/media/mac" it
    // gives "/media/mac/System".
    std::string base = disk.url == "/" ? "" : disk.url;
    disk.isSystemDisk = disk.isMacFS && isReachable(base + "/System") && isReachable(base + "/Applications");
    DeviceFacts facts = deviceFacts(entry);
    disk.isInternal = facts.isInternal;
    disk.isDiskImage = facts.isDiskImage;
    return disk;
}

} // namespace

DiskInfoManager& DiskInfoManager::shared()
{
    static DiskInfoManager manager;
    return manager;
}

DiskInfoManager::DiskInfoManager()
{
    watchForDiskMountOrUnmount();
}

// Starts no thread and leaves wakeFD at -1, so the destructor has nothing to join or close.
DiskInfoManager::DiskInfoManager(std::vector<DiskInfo> fixed) : disks(std::move(fixed)) {}

DiskInfoManager::~DiskInfoManager()
{
    if (watcher.joinable()) {
        // An eventfd takes writes of eight bytes; this one makes poll() return in the watcher. The
        // descriptor is closed only after the join, as the thread polls it until then.
        uint64_t one = 1;
        if (::write(wakeFD, &one, sizeof one) != sizeof one)
            LogFunc("cannot wake the mount watcher " + errnoName(errno));
        watcher.join();
    }
    if (wakeFD >= 0)
        ::close(wakeFD);
}

void DiskInfoManager::buildAll()
{
    // Fills the list without posting notifications; only later changes are announced.
    for (const auto& entry : visibleMounts())
        add(diskInfoFor(entry));
}

void DiskInfoManager::add(DiskInfo disk)
{
    disks.access([&](auto& list) { list.push_back(std::move(disk)); });
}

void DiskInfoManager::remove(const std::string& volumePath)
{
    disks.access(
        [&](auto& list) { std::erase_if(list, [&](const DiskInfo& d) { return d.url == volumePath; }); });
}

void DiskInfoManager::watchForDiskMountOrUnmount()
{
    // The monitor exists before the list is read, so no change between the two is missed.
    libmnt_monitor* monitor = mnt_new_monitor();
    // The tests run in order, so the eventfd is made only once the monitor works. If a step fails,
    // the list is still built once but then stays as it is.
    if (!monitor || mnt_monitor_enable_kernel(monitor, 1) != 0 || mnt_monitor_get_fd(monitor) < 0 ||
        (wakeFD = ::eventfd(0, EFD_CLOEXEC)) < 0) {
        LogFunc("mounts and unmounts will not be followed " + errnoName(errno));
        mnt_unref_monitor(monitor);
        buildAll();
        return;
    }
    buildAll();
    // The thread takes over the monitor and releases it when its loop ends. It also uses `this`,
    // so the manager must not go away before the join.
    watcher = std::thread([this, monitor] {
        ::pthread_setname_np(::pthread_self(), "DiskInfoManager");
        pollfd fds[2] = {{mnt_monitor_get_fd(monitor), POLLIN, 0}, {wakeFD, POLLIN, 0}};
        for (;;) {
            // Waits without a time limit; a signal that interrupts the wait just starts it again.
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                LogFunc("mount watcher stopped " + errnoName(errno));
                break;
            }
            // Looked at before the mount changes, so a manager being destroyed does not start
            // another comparison.
            if (fds[1].revents)
                break;
            bool changed = false;
            // Takes all pending changes off the monitor, so that a burst of mounts leads to one
            // comparison and poll() can sleep again.
            while (mnt_monitor_next_change(monitor, nullptr, nullptr) == 0)
                changed = true;
            if (changed)
                followMountTable();
        }
        mnt_unref_monitor(monitor);
    });
}

// Brings the list in line with the mount table: one notification for every volume gone or come.
void DiskInfoManager::followMountTable()
{
    std::vector<MountEntry> mounted = visibleMounts();
    // Works on a copy, so remove() and add() can edit the shared list during the loops. With "/"
    // and "/a" known and "/" and "/b" mounted, "/a" is removed and "/b" added, each with its own
    // notifications.
    std::vector<DiskInfo> known = disks.value();
    for (const auto& disk : known) {
        if (std::none_of(mounted.begin(), mounted.end(),
                         [&](const MountEntry& e) { return e.mountPoint == disk.url; })) {
            // The list changes before the posts, so an observer that reads it already finds the
            // volume gone. The rebuild notification goes by way of the main queue, the unmount one
            // straight from this thread.
            remove(disk.url);
            postRebuildLocationPopupNotification();
            NotificationCenter::defaultCenter().post(std::string(DiskMountUnmountNotification::didUnmountNotification));
        }
    }
    for (const auto& entry : mounted) {
        if (std::none_of(known.begin(), known.end(),
                         [&](const DiskInfo& d) { return d.url == entry.mountPoint; })) {
            add(diskInfoFor(entry));
            postRebuildLocationPopupNotification();
            NotificationCenter::defaultCenter().post(std::string(DiskMountUnmountNotification::didMountNotification));
        }
    }
}

std::vector<DiskInfo> DiskInfoManager::volumes() const
{
    std::vector<DiskInfo> sorted = disks.value();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DiskInfo& a, const DiskInfo& b) { return a.url < b.url; });
    const auto& boot = FSUtilities::bootVolumeURL();
    // The partition is stable, so the other volumes keep their path order behind the boot volume.
    // With no boot volume known, plain path order stands.
    if (boot)
        std::stable_partition(sorted.begin(), sorted.end(),
                              [&](const DiskInfo& d) { return d.url == *boot; });
    return sorted;
}

std::vector<DiskInfo> DiskInfoManager::externalDisks() const
{
    std::vector<DiskInfo> external = volumes();
    std::erase_if(external, [](const DiskInfo& d) { return !d.isLocal || d.isDiskImage || d.isInternal; });
    return external;
}

std::optional<DiskInfo> DiskInfoManager::info(const std::string& volumePath) const
{
    return disks.read([&](const auto& list) -> std::optional<DiskInfo> {
        for (const auto& disk : list)
            if (disk.url == volumePath)
                return disk;
        return std::nullopt;
    });
}

bool DiskInfoManager::isAppOnNonRootButBootableDisk(const std::string& path) const
{
    if (path.starts_with("/Applications/") || path.starts_with("/System/"))
        return false;
    // info() matches whole volume roots only, so the path is first cut down to its volume; an
    // unlisted volume answers false.
    auto disk = info(FSUtilities::diskPathFromFullPath(path));
    return disk && disk->isSystemDisk;
}

NotificationCenter::ObserverID DiskInfoManager::didChange(std::function<void()> call)
{
    return NotificationCenter::defaultCenter().addObserver(
        std::string(RebuildLocationPopupNotification),
        [call = std::move(call)](const Notification&) { call(); }, NotificationCenter::Delivery::mainQueue);
}

void DiskInfoManager::postRebuildLocationPopupNotification()
{
    MainQueue::post(
        [] { NotificationCenter::defaultCenter().post(std::string(RebuildLocationPopupNotification)); });
}

bool DiskInfoManager::isDiskImage(const std::string& volumePath)
{
    // Reads the mount table afresh instead of the list, so it needs no manager. A path that is no
    // visible mount point gives false.
    for (const auto& entry : visibleMounts())
        if (entry.mountPoint == volumePath)
            return deviceFacts(entry).isDiskImage;
    return false;
}

} // namespace tarnivo

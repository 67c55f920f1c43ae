/*
 * Tests the volume list of `DiskInfoManager` with disks made up by the test, with the machine's
 * own mounts, and with a tmpfs mounted and unmounted while a manager is alive. The live test needs
 * root and runs in a forked child, which binds its own run loop to the main queue and counts the
 * "RebuildLocationPopup" posts. The child answers through its exit status: 0 for success, 77 for
 * "cannot mount here", and 10 to 17 for the check that failed.
 */
#include "platform/volumes/DiskInfoManager.h"

#include "platform/fs/FSUtilities.h"

#include "tests/platform_fs/TempTree.h"

#include "core/MainQueue.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

namespace tarnivo {
namespace {

std::vector<std::string> urls(const std::vector<DiskInfo>& disks)
{
    std::vector<std::string> result;
    for (const auto& d : disks)
        result.push_back(d.url);
    return result;
}

// The bare booleans at the calls are local, internal and disk image, in that order: `true, false,
// true` is a local disk image that is not internal. Fields without a parameter keep their
// defaults.
DiskInfo disk(std::string url, bool isLocal, bool isInternal, bool isDiskImage, bool isSystemDisk = false)
{
    DiskInfo d;
    d.url = std::move(url);
    d.isLocal = isLocal;
    d.isInternal = isInternal;
    d.isDiskImage = isDiskImage;
    d.isSystemDisk = isSystemDisk;
    return d;
}

TEST(DiskInfoManager, FixedVolumesInOrderAndExternalDisks)
{
    DiskInfoManager manager({
        disk("/media/u/Backup", true, false, false),
        disk("/", true, true, false),
        disk("/media/u/Archive", true, false, false),
        disk("/mnt/share", false, false, false),
        disk("/mnt/image", true, false, true),
        disk("/home", true, true, false),
    });
    // The disks were handed in unsorted; they come back ordered by path, with "/" first.
    EXPECT_EQ(urls(manager.volumes()),
              (std::vector<std::string>{"/", "/home", "/media/u/Archive", "/media/u/Backup", "/mnt/image",
                                        "/mnt/share"}));
    // A disk is external when it is local, not internal and not a disk image. The share drops out
    // as not local, "/mnt/image" as an image, and "/" and "/home" as internal.
    EXPECT_EQ(urls(manager.externalDisks()),
              (std::vector<std::string>{"/media/u/Archive", "/media/u/Backup"}));
    ASSERT_TRUE(manager.info("/home").has_value());
    EXPECT_TRUE(manager.info("/home")->isInternal);
    // Lookup is by exact mount point: a path inside "/home" is not traced back to its volume.
    EXPECT_FALSE(manager.info("/home/u").has_value());
}

TEST(DiskInfoManager, ApplicationsOnOtherBootableDisks)
{
    // The fifth flag makes "/" a system disk, and it decides the result: the same "/opt/Tool.app"
    // counts here and not in `plain`. The two application folders are exempt even with the flag
    // set.
    DiskInfoManager bootable({disk("/", true, true, false, true)});
    EXPECT_TRUE(bootable.isAppOnNonRootButBootableDisk("/opt/Tool.app"));
    EXPECT_FALSE(bootable.isAppOnNonRootButBootableDisk("/Applications/Tool.app"));
    EXPECT_FALSE(bootable.isAppOnNonRootButBootableDisk("/System/Applications/Tool.app"));

    DiskInfoManager plain({disk("/", true, true, false, false)});
    EXPECT_FALSE(plain.isAppOnNonRootButBootableDisk("/opt/Tool.app"));
    // The vector is spelled out to pick the constructor that takes a list; a manager made without
    // arguments reads the machine's mounts instead.
    DiskInfoManager none(std::vector<DiskInfo>{});
    EXPECT_FALSE(none.isAppOnNonRootButBootableDisk("/opt/Tool.app"));
}

TEST(DiskInfoManager, SystemVolumesLeaveOutPseudoAndSystemMounts)
{
    DiskInfoManager manager;
    auto volumes = urls(manager.volumes());
    // What else is mounted differs between machines, so only "/" is expected by name.
    ASSERT_FALSE(volumes.empty());
    ASSERT_EQ(volumes.front(), "/");
    for (const char* hidden : {"/proc", "/sys", "/dev", "/run"})
        EXPECT_EQ(std::count(volumes.begin(), volumes.end(), hidden), 0) << hidden;
    EXPECT_FALSE(manager.info("/")->isMacFS);
}

// Runs in a child with a private mount namespace, so that mounts made by tests running in parallel
// don't reach its watcher, and returns a code per failed check.
int mountAndUnmountInChild(const std::string& point)
{
    constexpr int skip = 77;
    // Both calls are needed, in this order. A new mount namespace inherits shared propagation, so
    // without the private remount the tmpfs could still spread to the parent's namespace.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return skip;
    // Bound before the manager is made, so that work sent to the main queue has a loop to run on
    // from the start.
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    int posts = 0;
    NotificationCenter::defaultCenter().addObserver("RebuildLocationPopup",
                                                    [&](const Notification&) { ++posts; });
    DiskInfoManager manager;
    // Kept to show at the end that unmounting restores the whole list and not just removes one
    // entry.
    std::vector<DiskInfo> before = manager.volumes();
    if (manager.info(point))
        return 10;
    testing::TmpfsMount tmpfs(point);
    if (!tmpfs.mounted)
        return skip;
    if (!loop->runUntil([&] { return posts >= 1; }))
        return 11;
    auto added = manager.info(point);
    if (!added || !added->isLocal || added->isDiskImage || added->isMacFS)
        return 12;
    // `runUntil` stops at the first post. Draining the loop lets a second post for the same mount
    // show up, which the exact count then catches.
    loop->runUntilIdle();
    if (posts != 1)
        return 13;
    if (!tmpfs.unmount())
        return 14;
    if (!loop->runUntil([&] { return posts >= 2; }))
        return 15;
    if (manager.info(point) || manager.volumes() != before)
        return 16;
    loop->runUntilIdle();
    return posts == 2 ? 0 : 17;
}

TEST(DiskInfoManager, MountingAndUnmountingATmpfsPostsOnceEach)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    testing::TempTree tree;
    std::string point = tree.folder("volume");
    if (FSUtilities::shared().isHidden(point))
        GTEST_SKIP() << "the temporary folder " << tree.root << " lies in a hidden folder";
    pid_t child = ::fork();
    // `_exit` keeps the child from returning into the test runner, where it would go on with the
    // remaining tests, and from running exit handlers copied from the parent. The private
    // namespace goes away with the child, along with a mount left in it.
    if (child == 0)
        ::_exit(mountAndUnmountInChild(point));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read, so a crash fails here.
    ASSERT_TRUE(WIFEXITED(status));
    // Must stay equal to `skip` in `mountAndUnmountInChild`.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status);
}

} // namespace
} // namespace tarnivo

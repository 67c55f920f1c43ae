/*
 * Checks what FSUtilities says about disks, packages, the home folder and extended attributes
 * against independent sources: a tmpfs of known size, statvfs, the user database and attributes
 * set by the test. Each test that needs files builds its own tree. Where the system refuses a
 * mount or user attributes, the test skips what depends on them. The home folder test changes HOME
 * for the whole process and puts it back at the end.
 */
#include "platform/fs/FSUtilities.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSUtilitiesDiskKeyCache.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

namespace tarnivo {
namespace {

using testing::TempTree;
using testing::TmpfsMount;

TEST(FSUtilities, DiskKeyNamesVolumeCapacityAndType)
{
    TempTree tree;
    std::string folder = tree.folder("scratch");
    TmpfsMount mount(folder, "size=1m");
    if (!mount.mounted)
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";

    // The key joins the mount folder's name, the capacity in bytes and the file system type:
    // size=1m gives 1024 * 1024 = 1048576. A path inside the mount must lead to the same key as
    // the mount folder itself.
    EXPECT_EQ(FSUtilities::keyForDisk(folder), "scratch 1048576 tmpfs");
    EXPECT_EQ(FSUtilities::keyForDisk(tree.file("scratch/inside.txt")), "scratch 1048576 tmpfs");
    EXPECT_EQ(FSUtilities::diskPathFromFullPath(folder + "/inside.txt"), folder);
    EXPECT_TRUE(FSUtilities::isDiskURL(folder));
    EXPECT_FALSE(FSUtilities::isDiskURL(folder + "/inside.txt"));
    EXPECT_EQ(FSUtilities::volumeName(folder), std::optional<std::string>("scratch"));
    EXPECT_EQ(FSUtilities::diskFormatRaw(folder), std::optional<std::string>("tmpfs"));
    EXPECT_EQ(FSUtilities::isDiskAPFS(folder), std::optional<bool>(false));
    EXPECT_FALSE(FSUtilities::isMacFormatted(folder));

    FSUtilitiesDiskKeyCache cache;
    EXPECT_EQ(cache.keyForDisk(folder), "scratch 1048576 tmpfs");
    // With the mount gone, the folder belongs to the file system beneath it. The cache must still
    // give its first answer, while a direct call has to notice the change.
    ASSERT_TRUE(mount.unmount());
    EXPECT_EQ(cache.keyForDisk(folder), "scratch 1048576 tmpfs"); // computed once per consumer
    EXPECT_NE(FSUtilities::keyForDisk(folder), "scratch 1048576 tmpfs");
}

TEST(FSUtilities, DiskKeyOfTheTemporaryFolderAndOfNothing)
{
    TempTree tree;
    std::string key = FSUtilities::keyForDisk(tree.root);
    struct statvfs info {};
    ASSERT_EQ(::statvfs(tree.root.c_str(), &info), 0);
    // The spaces on both sides make the search match the whole field: " 1048576 " is not found in
    // "x 11048576 tmpfs". The cast widens the block count before the multiplication, so a large
    // disk does not overflow.
    std::string capacity = " " + std::to_string(uint64_t(info.f_blocks) * info.f_frsize) + " ";
    EXPECT_NE(key.find(capacity), std::string::npos) << key;
    // The type is taken after the last space, so spaces in the volume name do no harm.
    EXPECT_EQ(key.substr(key.rfind(' ') + 1), FSUtilities::diskFormatRaw(tree.root).value_or("?"));

    EXPECT_EQ(FSUtilities::keyForDisk(tree.path("does/not/exist")), "");
    EXPECT_EQ(FSUtilities::diskFormatRaw(tree.path("does/not/exist")), std::nullopt);
    // An empty answer means the type could not be determined, which differs from the plain false
    // given for the tmpfs above.
    EXPECT_EQ(FSUtilities::isDiskAPFS(tree.path("does/not/exist")), std::nullopt);
}

TEST(FSUtilities, FileSystemIdMatchesTheListing)
{
    TempTree tree;
    tree.file("a.txt");
    auto listing = DirectoryIterator().contentsOfDirectoryAtPath_galb(tree.root);
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_EQ(listing.items[0].fileSystem, FSUtilities::fsid(tree.path("a.txt")));
    EXPECT_EQ(FSUtilities::fsid(tree.path("missing")), std::nullopt);
}

TEST(FSUtilities, PackagesAreRealFoldersWithAPackageExtension)
{
    TempTree tree;
    struct Case {
        std::string path;
        bool package;
    };
    // The extension alone is not enough: the file and the link are both named .app and are
    // refused, the link even though its target is a package.
    for (const Case& c : {Case{tree.folder("Tool.app"), true}, Case{tree.file("file.app"), false},
                          Case{tree.symlink("Link.app", tree.path("Tool.app")), false},
                          Case{tree.folder("notes.old"), false}, Case{tree.path("Missing.app"), false}}) {
        EXPECT_EQ(FSUtilities::isPackageFolder(c.path), c.package) << c.path;
    }

    // The package itself stays visible and what lies below it is hidden. Contents/Info is never
    // created, so the answer cannot depend on the path being there.
    FSUtilities fs(PathProfile::linuxProfile({}));
    EXPECT_FALSE(fs.isHidden(tree.path("Tool.app")));
    EXPECT_TRUE(fs.isHidden(tree.path("Tool.app/Contents/Info")));
}

TEST(FSUtilities, HomeFolderIsHomeWhenAbsoluteElseTheUserDatabases)
{
    passwd* record = ::getpwuid(::getuid());
    // The folder is copied at once because getpwuid returns static storage that a later lookup may
    // overwrite. Without a record for the user, no home folder is expected.
    const std::optional<std::string> database =
        record ? std::optional<std::string>(record->pw_dir) : std::nullopt;
    const char* saved = std::getenv("HOME");
    // Changing HOME may invalidate the pointer from getenv, so the text is copied; afterwards
    // `saved` only tells whether the variable was set.
    const std::string savedHome = saved ? saved : "";
    const struct {
        const char* home; // null: unset
        std::optional<std::string> expected;
    } cases[] = {
        {"/srv/sandbox/home", "/srv/sandbox/home"},
        {"relative/home", database},
        {"", database},
        {nullptr, database},
    };
    for (const auto& c : cases) {
        if (c.home)
            ::setenv("HOME", c.home, 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(FSUtilities::userHomeDirectory(), c.expected) << (c.home ? c.home : "(unset)");
    }
    // An unset HOME must be unset again, not left empty, so that later tests see the environment
    // as it was.
    if (saved)
        ::setenv("HOME", savedHome.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(FSUtilities, BackupDisksAndExtendedAttributes)
{
    TempTree tree;
    EXPECT_FALSE(FSUtilities::isBackupDisk(tree.root));
    tree.folder("Backups.backupdb");
    // The same folder gives the opposite answer once Backups.backupdb lies directly in it, so the
    // earlier false must not be remembered.
    EXPECT_TRUE(FSUtilities::isBackupDisk(tree.root));

    std::string file = tree.file("tagged.txt");
    EXPECT_TRUE(FSUtilities::listExtendedAttributes(file).empty());
    if (::setxattr(file.c_str(), "user.xdg.tags", "Red", 3, 0) != 0 ||
        ::setxattr(file.c_str(), "user.other", "", 0, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on this file system";
    auto names = FSUtilities::listExtendedAttributes(file);
    // The order in which attribute names are returned is not fixed, so they are sorted before
    // comparing. They keep their "user." prefix, and an attribute with an empty value is listed
    // too.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"user.other", "user.xdg.tags"}));
}

} // namespace
} // namespace tarnivo

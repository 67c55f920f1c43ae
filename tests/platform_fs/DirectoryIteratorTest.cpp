#include "platform/fs/DirectoryIterator.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace tarnivo {
namespace {

using testing::TempTree;

std::map<std::string, FSItemAndAttrs> byName(const DirectoryListing& listing)
{
    std::map<std::string, FSItemAndAttrs> items;
    for (const auto& item : listing.items)
        EXPECT_TRUE(items.emplace(item.name, item).second) << "listed twice: " << item.name;
    return items;
}

// Folders and items whose paths are PATH_MAX or longer are read whole, not skipped.
TEST(DirectoryIterator, PathsLongerThanPathMaxAreListedAndRead)
{
    TempTree tree;
    const std::string file = tree.deepFile("deep", 25, "bottom.txt");
    ASSERT_GT(file.size(), static_cast<std::size_t>(PATH_MAX));
    const std::string folder = file.substr(0, file.rfind('/'));
    DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath(folder, [] { return false; });
    EXPECT_EQ(listing.errorNumber, 0);
    ASSERT_EQ(listing.items.size(), 1u);
    EXPECT_EQ(listing.items[0].fullPath, file);
    EXPECT_FALSE(listing.items[0].isDirectory);

    const auto item = DirectoryIterator::attributesOfItem(folder);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isDirectory);
    EXPECT_TRUE(item->fileSystem.has_value());
    EXPECT_FALSE(DirectoryIterator::attributesOfItem(folder + "/gone"));
}

// Several entries of one folder are looked up relative to it; a link on the way to it is followed, as
// on a path.
TEST(DirectoryIterator, EntriesAreReadRelativeToAnOpenFolder)
{
    TempTree tree;
    tree.file("top/sub/file.txt", "hello");
    tree.symlink("top/link", tree.path("top/sub"));
    const auto folder = DirectoryIterator::openForLookups(tree.path("top/link"));
    ASSERT_TRUE(folder);
    FSItemAndAttrs item;
    ASSERT_TRUE(DirectoryIterator::describeItem(*folder, "file.txt", item));
    EXPECT_EQ(item.fileSize, 5u);
    EXPECT_FALSE(item.isDirectory);
    EXPECT_FALSE(DirectoryIterator::describeItem(*folder, "gone", item));
    EXPECT_FALSE(DirectoryIterator::openForLookups(tree.path("top/gone")));
}

TEST(DirectoryIterator, ListsFilesFoldersAndLinksButNoFifosOrSockets)
{
    TempTree tree;
    tree.file("list/file.txt", "hello");
    tree.folder("list/folder");
    tree.symlink("list/link", tree.path("list/folder"));
    tree.fifo("list/fifo");
    tree.socket("list/sock");

    for (std::string path : {tree.path("list"), tree.path("list") + "/"}) {
        SCOPED_TRACE(path);
        DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath(path, [] { return false; });
        EXPECT_EQ(listing.errorNumber, 0);
        auto items = byName(listing);
        ASSERT_EQ(items.size(), 3u);

        struct Case {
            const char* name;
            bool isDirectory;
            uint64_t size;
        };
        for (const Case& c : {Case{"file.txt", false, 5}, Case{"folder", true, 0},
                              Case{"link", false, tree.path("list/folder").size()}}) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(items.count(c.name));
            const FSItemAndAttrs& item = items[c.name];
            EXPECT_EQ(item.fullPath, tree.path("list/") + c.name);
            EXPECT_EQ(item.isDirectory, c.isDirectory);
            EXPECT_EQ(item.fileSize, c.size);

            struct stat st {};
            ASSERT_EQ(::lstat(item.fullPath.c_str(), &st), 0);
            EXPECT_EQ(item.object, std::optional<uint64_t>(st.st_ino));
            EXPECT_EQ(item.modifyTime.tv_sec, st.st_mtim.tv_sec);
            EXPECT_EQ(item.modifyTime.tv_nsec, st.st_mtim.tv_nsec);
            EXPECT_EQ(item.accessTime.tv_sec, st.st_atim.tv_sec);
            ASSERT_TRUE(item.fileSystem.has_value());
            EXPECT_EQ(item.fileSystem->val[0], major(st.st_dev));
            EXPECT_EQ(item.fileSystem->val[1], minor(st.st_dev));

            struct statx sx {};
            ASSERT_EQ(::statx(AT_FDCWD, item.fullPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx), 0);
            EXPECT_EQ(item.createTime.tv_sec, (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : 0);
        }
    }
}

TEST(DirectoryIterator, ReportsFoldersThatCannotBeOpenedByErrorNumber)
{
    TempTree tree;
    std::string file = tree.file("plain.txt", "x");
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{tree.path("missing"), ENOENT}, Case{"", ENOENT}, Case{file, ENOTDIR}}) {
        SCOPED_TRACE(c.path);
        DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath_galb(c.path);
        EXPECT_EQ(listing.errorNumber, c.error);
        EXPECT_TRUE(listing.items.empty());
    }
}

// As root, permission bits don't stop reads: the listing runs in a child that has dropped to 65534.
TEST(DirectoryIterator, UnreadableFolderGivesEACCES)
{
    TempTree tree;
    ::chmod(tree.root.c_str(), 0755);
    std::string locked = tree.folder("locked");
    tree.file("locked/inside.txt");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

    auto status = testing::runUnprivileged([&] {
        DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath_galb(locked);
        return listing.items.empty() ? listing.errorNumber : 100;
    });
    if (!status)
        GTEST_SKIP() << "cannot drop privileges here";
    EXPECT_EQ(*status, EACCES);
}

// Search results keep an entry's path: its buffer holds the text and no second folder path's worth.
TEST(DirectoryIterator, EntryPathsKeepNoSpareRoom)
{
    TempTree tree;
    const std::string folder = std::string(60, 'f');
    tree.file(folder + "/a.txt", "x");
    std::vector<std::string> paths;
    const int32_t error = DirectoryIterator().forEachEntry(
        tree.path(folder), [&](const DirectoryEntry& entry) { paths.push_back(entry.path()); });
    EXPECT_EQ(error, 0);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], tree.path(folder + "/a.txt"));
    EXPECT_LT(paths[0].capacity(), paths[0].size() + 16);
}

TEST(DirectoryIterator, RootJoinsNamesWithOneSlash)
{
    DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath_galb("/");
    EXPECT_EQ(listing.errorNumber, 0);
    ASSERT_FALSE(listing.items.empty());
    for (const auto& item : listing.items)
        EXPECT_EQ(item.fullPath, "/" + item.name);
}

TEST(DirectoryIterator, FolderLargerThanOneBufferIsListedWhole)
{
    TempTree tree;
    tree.folder("big");
    const std::string longName(120, 'n');
    constexpr int count = 1500; // well over 64 KiB of directory records
    for (int i = 0; i < count; ++i)
        tree.file("big/" + longName + std::to_string(i));
    DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath_galb(tree.path("big"));
    EXPECT_EQ(listing.errorNumber, 0);
    EXPECT_EQ(byName(listing).size(), size_t(count));
}

TEST(DirectoryIterator, UrlContentsSplitsRealFoldersFromEverythingElse)
{
    TempTree tree;
    tree.file("d/file.txt");
    tree.folder("d/sub");
    tree.symlink("d/linkToSub", tree.path("d/sub"));
    tree.fifo("d/fifo");
    auto contents = DirectoryIterator::urlContentsOfDirectory(tree.path("d"));
    std::sort(contents.files.begin(), contents.files.end());
    EXPECT_EQ(contents.directories, std::vector<std::string>{tree.path("d/sub")});
    EXPECT_EQ(contents.files, (std::vector<std::string>{tree.path("d/fifo"), tree.path("d/file.txt"),
                                                        tree.path("d/linkToSub")}));

    auto missing = DirectoryIterator::urlContentsOfDirectory(tree.path("nothing"));
    EXPECT_TRUE(missing.files.empty() && missing.directories.empty());
}

} // namespace
} // namespace tarnivo

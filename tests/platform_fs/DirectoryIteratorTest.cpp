/*
 * Runs the directory reader against real trees that TempTree builds on disk and compares its
 * answers with what the system calls report. The tests cover the reader's several forms: whole
 * listings with attributes, single items looked up by path or from an open folder, per-entry
 * callbacks, and a plain split into files and folders. Folder descriptors are shared state here: a
 * listing can hand one back, and a later listing can open a subfolder from it. Tests that compare
 * descriptor counts must therefore release every held folder before the second count.
 */
#include "platform/fs/DirectoryIterator.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace tarnivo {
namespace {

using testing::TempTree;

// Indexes a listing by entry name, so tests need not depend on directory order. A repeated name
// fails the calling test but does not stop it, and the first item of that name is kept.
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
    // Guards against a tree too shallow to prove anything. PATH_MAX is 4096 on Linux and counts
    // the closing NUL, so a path of 4096 characters is already refused with ENAMETOOLONG when
    // handed to the kernel in one piece.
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
    // The folder is opened through the link, so finding file.txt below shows that the descriptor
    // refers to top/sub and not to the link itself.
    const auto folder = DirectoryIterator::openForLookups(tree.path("top/link"));
    ASSERT_TRUE(folder);
    FSItemAndAttrs item;
    ASSERT_TRUE(DirectoryIterator::describeItem(*folder, "file.txt", item));
    EXPECT_EQ(item.fileSize, 5u);
    EXPECT_FALSE(item.isDirectory);
    EXPECT_FALSE(DirectoryIterator::describeItem(*folder, "gone", item));
    EXPECT_FALSE(DirectoryIterator::openForLookups(tree.path("top/gone")));
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor for that folder is counted
// too, but equally in each call, so two counts can be compared though neither is exact.
long openDescriptors()
{
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

// A walk down a tree opens each folder by its name from its parent's held descriptor, so the bottom
// of a chain deeper than PATH_MAX is reached, a parent moved meanwhile still leads to its folders, and
// the walk leaves no descriptor behind.
TEST(DirectoryIterator, AWalkDownATreeOpensEachFolderFromItsHeldParent)
{
    TempTree tree;
    const std::string file = tree.deepFile("deep", 25, "bottom.txt");
    tree.folder("top/sub");
    const long before = openDescriptors();
    DirectoryIterator iterator;
    // Follows a single chain of folders down and returns the files met on all levels. With a null
    // parent the first folder is opened by its path; from then on the descriptor of the folder
    // just listed is passed in as the parent of the next.
    const auto walk = [&](std::string folder, std::shared_ptr<const FolderDescriptor> parent) {
        std::vector<std::string> files;
        for (;;) {
            std::string subfolder;
            std::shared_ptr<const FolderDescriptor> listed;
            const int32_t error = iterator.forEachEntry(
                folder,
                [&](const DirectoryEntry& entry) {
                    // Only one subfolder is remembered, the last one reported, which is enough for
                    // a tree without branches. The next round descends into it, and an empty
                    // string ends the walk.
                    if (entry.kind() == DirectoryEntry::Kind::directory)
                        subfolder = entry.path();
                    else
                        files.push_back(entry.path());
                },
                parent.get(), &listed);
            EXPECT_EQ(error, 0) << folder;
            if (subfolder.empty() || error != 0)
                return files;
            EXPECT_TRUE(listed);
            // Replacing the parent drops the walk's reference to the level above, so a long chain
            // does not pile up descriptors.
            parent = std::move(listed);
            folder = subfolder;
        }
    };
    EXPECT_EQ(walk(tree.path("deep"), nullptr), std::vector<std::string>{file});

    std::shared_ptr<const FolderDescriptor> top;
    ASSERT_EQ(iterator.forEachEntry(
                  tree.path("top"), [](const DirectoryEntry&) {}, nullptr, &top),
              0);
    ASSERT_TRUE(top);
    // After the rename no folder exists at top/sub, so the listing below can succeed only through
    // the descriptor held in `top`.
    std::filesystem::rename(tree.path("top"), tree.path("moved"));
    EXPECT_EQ(iterator.forEachEntry(
                  tree.path("top/sub"), [](const DirectoryEntry&) {}, top.get()),
              0);
    // The held folder is itself an open descriptor and must be let go before the count is compared
    // with `before`.
    top.reset();
    EXPECT_EQ(openDescriptors(), before);
}

// Folders are held for their subfolders only while the process has descriptors to spare; past that a
// listing closes its folder as before, and one let go makes room for another.
TEST(DirectoryIterator, FoldersAreHeldOnlyWhileDescriptorsAreToSpare)
{
    TempTree tree;
    tree.folder("a");
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<std::shared_ptr<const FolderDescriptor>> held;
    // Takes holds until one is refused, which brings the process to the point where a listing must
    // do without one.
    for (;;) {
        const int fd = ::open(tree.path("a").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto one = FolderDescriptor::holdForSubfolders(fd);
        // A refused descriptor still belongs to the caller and is closed here; an accepted one is
        // owned by the returned object.
        if (!one) {
            ::close(fd);
            break;
        }
        held.push_back(std::move(one));
        // Holds may take at most a quarter of the soft limit: with 1024 descriptors, 256 holds
        // pass and the 257th fails the test. This also ends the loop long before open() itself
        // runs out.
        ASSERT_LE(held.size(), limit.rlim_cur / 4);
    }
    EXPECT_FALSE(held.empty());

    // Counted with all the holds in place, so a difference afterwards can come only from the
    // listing.
    const long before = openDescriptors();
    std::shared_ptr<const FolderDescriptor> listed;
    EXPECT_EQ(DirectoryIterator().forEachEntry(
                  tree.path("a"), [](const DirectoryEntry&) {}, nullptr, &listed),
              0);
    EXPECT_FALSE(listed);
    EXPECT_EQ(openDescriptors(), before);

    // Frees exactly one place, which the next listing must be able to take.
    held.pop_back();
    EXPECT_EQ(DirectoryIterator().forEachEntry(
                  tree.path("a"), [](const DirectoryEntry&) {}, nullptr, &listed),
              0);
    EXPECT_TRUE(listed);
}

TEST(DirectoryIterator, ListsFilesFoldersAndLinksButNoFifosOrSockets)
{
    TempTree tree;
    tree.file("list/file.txt", "hello");
    tree.folder("list/folder");
    tree.symlink("list/link", tree.path("list/folder"));
    tree.fifo("list/fifo");
    tree.socket("list/sock");

    // The trailing slash must change nothing: both spellings have to give the same full paths,
    // without a doubled slash.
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
        // A link's size is the length of its target text, as lstat reports it, and a folder's size
        // is given as 0 whatever the file system says.
        for (const Case& c : {Case{"file.txt", false, 5}, Case{"folder", true, 0},
                              Case{"link", false, tree.path("list/folder").size()}}) {
            SCOPED_TRACE(c.name);
            ASSERT_TRUE(items.count(c.name));
            const FSItemAndAttrs& item = items[c.name];
            EXPECT_EQ(item.fullPath, tree.path("list/") + c.name);
            EXPECT_EQ(item.isDirectory, c.isDirectory);
            EXPECT_EQ(item.fileSize, c.size);

            // lstat describes the link itself; with stat the "link" case would be compared with
            // the inode and times of the folder it points to.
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
            // Not every file system records a creation time. Where statx leaves STATX_BTIME out of
            // its mask, the item must carry 0 seconds.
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
    // The root was set to 0755 so that the child can pass through it, which leaves this folder's
    // own mode as the reason for the refusal. The file inside had to be made before the mode was
    // cleared.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

    auto status = testing::runUnprivileged([&] {
        DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath_galb(locked);
        // A listing that returns items yields 100, which cannot be mistaken for EACCES (13 on
        // Linux); an empty one without an error yields 0 and fails as well.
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
    // The long folder name makes waste measurable: room for a second folder path would add over 60
    // bytes, while the check below tolerates at most 15 spare ones.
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
    // The names are 121 to 124 characters long, about 185,000 bytes of text in total, so the
    // records cannot fit in one 64 KiB buffer.
    for (int i = 0; i < count; ++i)
        tree.file("big/" + longName + std::to_string(i));
    DirectoryListing listing = DirectoryIterator().contentsOfDirectoryAtPath_galb(tree.path("big"));
    EXPECT_EQ(listing.errorNumber, 0);
    // Comparing the count after indexing by name catches entries lost between two buffers, and
    // byName reports those delivered twice.
    EXPECT_EQ(byName(listing).size(), size_t(count));
}

// Here a FIFO does appear, among the files, unlike in the listing with attributes. A link to a
// folder also counts as a file, so a caller descending into `directories` is not led through
// links.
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

    // This form carries no error number: a missing folder looks the same as an empty one.
    auto missing = DirectoryIterator::urlContentsOfDirectory(tree.path("nothing"));
    EXPECT_TRUE(missing.files.empty() && missing.directories.empty());
}

} // namespace
} // namespace tarnivo

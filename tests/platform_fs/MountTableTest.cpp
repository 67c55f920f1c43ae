/*
 * The mount table is tested in two ways: path questions are put to small hand-made tables, so
 * their answers don't depend on the machine, and the real table of the running process is then
 * read and checked for its root entry. Ids serve to tell apart entries that share a mount point.
 */
#include "platform/fs/MountTable.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tarnivo {
namespace {

MountEntry mount(int id, std::string point)
{
    MountEntry entry;
    entry.id = id;
    entry.mountPoint = std::move(point);
    return entry;
}

TEST(MountTable, ContainingTakesTheDeepestVisibleMountByComponents)
{
    // Mounts 2 and 4 share "/a", and the later one covers the earlier, so "/a/c" must give 4.
    // "/a/b/c" still gives 3, the deeper point, while "/a/bc" is no part of "/a/b" and falls back
    // to 4.
    MountTable::Entries entries = {mount(1, "/"), mount(2, "/a"), mount(3, "/a/b"), mount(4, "/a")};
    struct Case {
        const char* path;
        int id;
    };
    for (const Case& c : {Case{"/x", 1}, Case{"/a", 4}, Case{"/a/c", 4}, Case{"/ab", 1}, Case{"/a/b/c", 3},
                          Case{"/a/bc", 4}}) {
        const MountEntry* found = MountTable::containing(entries, c.path);
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(found->id, c.id) << c.path;
    }
    EXPECT_EQ(MountTable::containing(entries, "relative/path"), nullptr);
}

TEST(MountTable, MountPointsInsideAFolderAreSpelledFromTheFolderAsGiven)
{
    test::TempFolder folder;
    const std::string real = std::filesystem::canonical(folder.path).string();
    std::filesystem::create_directories(folder.path / "a");
    std::filesystem::create_symlink(real, folder.path / "link");
    const std::string link = (folder.path / "link").string();
    // Mount 5 only shares leading text with the folder and must not be listed.
    const MountTable::Entries entries = {mount(1, "/"), mount(2, real), mount(3, real + "/a"),
                                         mount(4, real + "/a/b"), mount(5, real + "x"), mount(6, "/elsewhere")};
    using Points = std::vector<std::string>;
    EXPECT_EQ(MountTable::mountPointsInside(entries, real), (Points{real + "/a", real + "/a/b"}));
    // The link is resolved to find the mounts, yet the results start with the link's own path,
    // without a doubled slash.
    EXPECT_EQ(MountTable::mountPointsInside(entries, link + "/"), (Points{link + "/a", link + "/a/b"}));
    EXPECT_EQ(MountTable::mountPointsInside(entries, real + "/a"), (Points{real + "/a/b"}));
    // Five of the six entries: "/" is not inside itself.
    EXPECT_EQ(MountTable::mountPointsInside(entries, "/")->size(), 5u);
    // A folder that doesn't exist gives no list at all, which differs from an empty one.
    EXPECT_EQ(MountTable::mountPointsInside(entries, real + "/missing"), std::nullopt);
}

TEST(MountTable, ReadsThisProcessesMounts)
{
    auto entries = MountTable::read();
    auto root =
        std::find_if(entries.begin(), entries.end(), [](const MountEntry& e) { return e.mountPoint == "/"; });
    ASSERT_NE(root, entries.end());
    EXPECT_FALSE(root->fsType.empty());
    auto proc =
        std::find_if(entries.begin(), entries.end(), [](const MountEntry& e) { return e.fsType == "proc"; });
    if (proc != entries.end())
        EXPECT_TRUE(proc->isPseudo);
    auto current = MountTable::current();
    EXPECT_TRUE(std::any_of(current->begin(), current->end(),
                            [](const MountEntry& e) { return e.mountPoint == "/"; }));
}

} // namespace
} // namespace tarnivo

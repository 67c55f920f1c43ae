/*
 * Typed values are read from real files by key: `value<T>` gives the value, or nothing if the item
 * is missing or the value has another type. Items are made in a temporary tree, and the volume
 * keys are checked both on whatever volume holds that tree and on a tmpfs mounted for the purpose.
 * The remaining tests cover the display forms of paths, reachability and the table of package
 * extensions.
 */
#include "platform/fs/URLValues.h"
#include "platform/fs/PackageExtensions.h"

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TempTree.h"

namespace tarnivo {

TEST(URLValues, ReadsFlagsNamesAndParentsOfItems)
{
    testing::TempTree tree;
    const std::filesystem::path dir = tree.root;
    const auto folder = dir / "Photos";
    const auto package = dir / "Tool.app";
    const auto capitalPackage = dir / "Notes.RTFD";
    // "apps" only begins like a package extension, so this folder must not count as one.
    const auto notPackage = dir / "Tool.apps";
    const auto hidden = dir / ".secret";
    const auto file = folder / "a.txt";
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(package);
    std::filesystem::create_directories(capitalPackage);
    std::filesystem::create_directories(notPackage);
    std::ofstream(file) << "x";
    std::ofstream(hidden) << "x";
    std::ofstream(dir / "plain.app") << "x";
    std::filesystem::create_directory_symlink(folder, dir / "link");

    EXPECT_EQ(value<bool>(folder, URLValues::isDirectoryKey), true);
    EXPECT_EQ(value<bool>(file, URLValues::isDirectoryKey), false);
    EXPECT_EQ(value<bool>(dir / "link", URLValues::isDirectoryKey), false); // the link itself
    EXPECT_EQ(value<bool>(hidden, URLValues::isHiddenKey), true);
    EXPECT_EQ(value<bool>(file, URLValues::isHiddenKey), false);
    EXPECT_EQ(value<bool>(package, URLValues::isPackageKey), true);
    EXPECT_EQ(value<bool>(capitalPackage, URLValues::isPackageKey), true);     // in any letter case
    EXPECT_EQ(value<bool>(notPackage, URLValues::isPackageKey), false);
    EXPECT_EQ(value<bool>(dir / "plain.app", URLValues::isPackageKey), false); // a file
    EXPECT_EQ(value<bool>(file, URLValues::isWritableKey), true);
    EXPECT_EQ(value<std::string>(file, URLValues::localizedNameKey), "a.txt");
    EXPECT_EQ(value<std::filesystem::path>(file, URLValues::parentDirectoryURLKey), folder);
    // A trailing slash doesn't count as an empty last component: the parent is `dir`, not
    // `folder`.
    EXPECT_EQ(value<std::filesystem::path>(folder.string() + "/", URLValues::parentDirectoryURLKey), dir);
    // The root has no parent, where a plain path split would give "/" again.
    EXPECT_EQ(value<std::filesystem::path>("/", URLValues::parentDirectoryURLKey), std::nullopt);

    // Wrong type, missing item, icon keys: absent.
    EXPECT_EQ(value<std::string>(file, URLValues::isDirectoryKey), std::nullopt);
    EXPECT_EQ(value<bool>(dir / "missing", URLValues::isDirectoryKey), std::nullopt);
    EXPECT_EQ(resourceValue(file, URLValues::effectiveIconKey), std::nullopt);
    // The number itself is pinned, so inserting or reordering keys before this one makes the test
    // fail.
    EXPECT_EQ(static_cast<int>(URLValues::volumeURLKey), 12);
}

TEST(URLValues, VolumeOfAnItemIsAMountPointHoldingIt)
{
    testing::TempTree tree;
    const std::filesystem::path dir = tree.root;
    auto vol = volume(dir);
    ASSERT_TRUE(vol);
    // The mount point depends on the machine, so only its being a prefix of the folder's path is
    // checked.
    EXPECT_TRUE(dir.string().starts_with(vol->string()));
    EXPECT_EQ(value<bool>(*vol, URLValues::isVolumeKey), true);
    EXPECT_EQ(volume("/"), std::filesystem::path("/"));
    EXPECT_EQ(value<bool>("/", URLValues::isVolumeKey), true);
    EXPECT_TRUE(value<std::string>(dir, URLValues::volumeLocalizedFormatDescriptionKey).has_value());
    EXPECT_TRUE(value<bool>(dir, URLValues::volumeIsLocalKey).has_value());
    EXPECT_EQ(value<bool>(dir, URLValues::volumeIsReadOnlyKey), false);
    // A missing item has no volume, even though its parent folder has one.
    EXPECT_EQ(volume(dir / "missing"), std::nullopt);
}

TEST(URLValues, VolumeValuesOfAMountComeFromTheMountTable)
{
    testing::TempTree tree;
    const std::string point = tree.folder("mnt");
    // Declared after `tree`, so it is unmounted before the tree removes the folder it is mounted
    // on.
    testing::TmpfsMount mount(point);
    if (!mount.mounted)
        GTEST_SKIP() << "mounting is not permitted here";
    // The file has to be made after mounting: made earlier, it would lie in the folder beneath and
    // be hidden by the mount.
    const std::string inside = tree.file("mnt/a.txt", "x");

    EXPECT_EQ(volume(inside), std::filesystem::path(point));
    EXPECT_EQ(value<bool>(point, URLValues::isVolumeKey), true);
    // Only the mount point itself is a volume, not the items on it.
    EXPECT_EQ(value<bool>(inside, URLValues::isVolumeKey), false);
    EXPECT_EQ(value<std::string>(inside, URLValues::volumeLocalizedFormatDescriptionKey), "tmpfs");
    EXPECT_EQ(value<bool>(inside, URLValues::volumeIsLocalKey), true);
    // A failed unmount has to stop the test, since the file would still be there for the next
    // check.
    ASSERT_TRUE(mount.unmount());
    EXPECT_EQ(volume(inside), std::nullopt); // gone with the mount
}

TEST(URLValues, DisplayNamePathAndReachability)
{
    testing::TempTree tree;
    const std::filesystem::path dir = tree.root;
    std::ofstream(dir / "report.pdf") << "x";
    EXPECT_EQ(displayName(dir / "report.pdf"), "report.pdf");
    EXPECT_EQ(displayName("/nowhere/gone.txt"), "gone.txt"); // falls back to the last component
    EXPECT_EQ(displayName("/"), "/");

    struct Case {
        const char* path;
        const char* shown;
    };
    // Only a leading "/Volumes" is dropped, which leaves nothing of "/Volumes" alone; other paths
    // are shown unchanged.
    const Case cases[] = {{"/Volumes/Backup/Photos", "/Backup/Photos"},
                          {"/Volumes", ""},
                          {"/Users/me", "/Users/me"},
                          {"/Volumesque/x", "/Volumesque/x"}}; // a component, not a text prefix
    for (const auto& c : cases)
        EXPECT_EQ(displayPath(c.path), c.shown) << c.path;

    EXPECT_TRUE(isReachable(dir / "report.pdf"));
    EXPECT_FALSE(isReachable(dir / "gone"));
    // An empty path names no item and must not be taken for the current folder.
    EXPECT_FALSE(isReachable(""));
}

TEST(PackageExtensions, AnswersFromTheTableInAnyLetterCase)
{
    // "prefPane" and "prefpane" must both match, so letter case has to be ignored on the table's
    // side as well as in the question.
    for (const char* extension : {"app", "prefPane", "prefpane", "RTFD", "Rtfd"})
        EXPECT_TRUE(isPackageExtension(extension)) << extension;
    // The whole extension has to match: "rtf" is a shorter and "rtfdx" a longer neighbour of
    // "rtfd", and an empty extension is no package.
    for (const char* extension : {"", "rtf", "rtfdx", "apps"})
        EXPECT_FALSE(isPackageExtension(extension)) << extension;
}

} // namespace tarnivo

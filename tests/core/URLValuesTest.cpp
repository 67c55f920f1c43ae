/*
 * Checks what is read about items on disk against real files, folders and a link made in a
 * temporary folder. Each test builds its own folder, which goes away with the test, and then asks
 * for values by key and type. An answer that can't be given is expected as nullopt, not as an
 * error. The last test looks up package extensions without touching the disk.
 */
#include "core/URLValues.h"
#include "core/PackageExtensions.h"

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "UtilsTestSupport.h"

namespace tarnivo {

TEST(URLValues, ReadsFlagsNamesAndParentsOfItems)
{
    test::TempFolder temp;
    const auto folder = temp.path / "Photos";
    const auto package = temp.path / "Tool.app";
    const auto notPackage = temp.path / "Tool.APP";
    const auto hidden = temp.path / ".secret";
    const auto file = folder / "a.txt";
    // The folder has to exist before a.txt is written, since an ofstream creates no folders and
    // fails silently. Each stream is a temporary, closed at the end of its statement, so the files
    // are complete before the checks.
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(package);
    std::filesystem::create_directories(notPackage);
    std::ofstream(file) << "x";
    std::ofstream(hidden) << "x";
    std::ofstream(temp.path / "plain.app") << "x";
    // The target is a folder, so a false isDirectoryKey for the link shows that it isn't followed.
    std::filesystem::create_directory_symlink(folder, temp.path / "link");

    EXPECT_EQ(value<bool>(folder, URLValues::isDirectoryKey), true);
    EXPECT_EQ(value<bool>(file, URLValues::isDirectoryKey), false);
    EXPECT_EQ(value<bool>(temp.path / "link", URLValues::isDirectoryKey), false); // the link itself
    EXPECT_EQ(value<bool>(hidden, URLValues::isHiddenKey), true);
    EXPECT_EQ(value<bool>(file, URLValues::isHiddenKey), false);
    EXPECT_EQ(value<bool>(package, URLValues::isPackageKey), true);
    EXPECT_EQ(value<bool>(notPackage, URLValues::isPackageKey), false);              // case counts
    EXPECT_EQ(value<bool>(temp.path / "plain.app", URLValues::isPackageKey), false); // a file
    EXPECT_EQ(value<bool>(file, URLValues::isWritableKey), true);
    EXPECT_EQ(value<std::string>(file, URLValues::localizedNameKey), "a.txt");
    EXPECT_EQ(value<std::filesystem::path>(file, URLValues::parentDirectoryURLKey), folder);
    // A trailing slash must not count as a component: parent_path() of the same text would give
    // the Photos folder itself.
    EXPECT_EQ(value<std::filesystem::path>(folder.string() + "/", URLValues::parentDirectoryURLKey),
              temp.path);
    // The root has no parent, although parent_path() would return the root again.
    EXPECT_EQ(value<std::filesystem::path>("/", URLValues::parentDirectoryURLKey), std::nullopt);

    // Wrong type, missing item, icon keys: absent.
    EXPECT_EQ(value<std::string>(file, URLValues::isDirectoryKey), std::nullopt);
    EXPECT_EQ(value<bool>(temp.path / "missing", URLValues::isDirectoryKey), std::nullopt);
    EXPECT_EQ(resourceValue(file, URLValues::effectiveIconKey), std::nullopt);
    EXPECT_EQ(static_cast<int>(URLValues::volumeURLKey), 12);
}

TEST(URLValues, VolumeOfAnItemIsAMountPointHoldingIt)
{
    test::TempFolder temp;
    auto vol = volume(temp.path);
    ASSERT_TRUE(vol);
    EXPECT_TRUE(temp.path.string().starts_with(vol->string()));
    EXPECT_EQ(value<bool>(*vol, URLValues::isVolumeKey), true);
    EXPECT_EQ(volume("/"), std::filesystem::path("/"));
    EXPECT_EQ(value<bool>("/", URLValues::isVolumeKey), true);
    // Format and locality depend on the machine that runs the test, so only their presence is
    // checked.
    EXPECT_TRUE(value<std::string>(temp.path, URLValues::volumeLocalizedFormatDescriptionKey).has_value());
    EXPECT_TRUE(value<bool>(temp.path, URLValues::volumeIsLocalKey).has_value());
    // The temporary folder was just created on this volume, so it can't be mounted read-only.
    EXPECT_EQ(value<bool>(temp.path, URLValues::volumeIsReadOnlyKey), false);
    EXPECT_EQ(volume(temp.path / "missing"), std::nullopt);
}

TEST(URLValues, DisplayNamePathAndReachability)
{
    test::TempFolder temp;
    std::ofstream(temp.path / "report.pdf") << "x";
    EXPECT_EQ(displayName(temp.path / "report.pdf"), "report.pdf");
    EXPECT_EQ(displayName("/nowhere/gone.txt"), "gone.txt"); // falls back to the last component
    // The root has an empty last component, so it is shown as the slash.
    EXPECT_EQ(displayName("/"), "/");

    struct Case {
        const char* path;
        const char* shown;
    };
    const Case cases[] = {{"/Volumes/Backup/Photos", "/Backup/Photos"},
                          {"/Volumes", ""},
                          {"/Users/me", "/Users/me"},
                          {"/Volumesque/x", "/Volumesque/x"}}; // a component, not a text prefix
    for (const auto& c : cases)
        EXPECT_EQ(displayPath(c.path), c.shown) << c.path;

    EXPECT_TRUE(isReachable(temp.path / "report.pdf"));
    EXPECT_FALSE(isReachable(temp.path / "gone"));
    EXPECT_FALSE(isReachable(""));
}

// Extensions are passed without their dot and letter case counts: prefPane is known, prefpane is
// not.
TEST(PackageExtensions, AnswersFromTheTableExactly)
{
    EXPECT_TRUE(isPackageExtension("app"));
    EXPECT_TRUE(isPackageExtension("prefPane"));
    EXPECT_FALSE(isPackageExtension("prefpane"));
    EXPECT_FALSE(isPackageExtension(""));
}

} // namespace tarnivo

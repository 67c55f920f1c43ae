#include "platform/fs/PathProfile.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(PathText, ContainmentGoesByWholeComponents)
{
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    };
    // A folder holds itself, and a trailing slash on it changes nothing. "/" holds every absolute
    // path listed but not the relative "x", and an empty folder holds nothing, so an unset folder
    // can't match by accident.
    for (const Case& c :
         {Case{"/a/b", "/a/b", true}, Case{"/a/b", "/a/b/c", true}, Case{"/a/b", "/a/bc", false},
          Case{"/a/b/", "/a/b/c", true}, Case{"/a/b", "/a", false}, Case{"/", "/x", true},
          Case{"/", "x", false}, Case{"", "/x", false}, Case{"/home/u/Pro", "/home/u/Projects", false}}) {
        EXPECT_EQ(pathIsInside(c.folder, c.path), c.inside) << c.folder << " holds " << c.path;
    }
}

TEST(PathText, ComponentsAndExtensions)
{
    EXPECT_EQ(lastPathComponent("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(lastPathComponent("/a/b/"), "b");
    // The root has no component to split off, so it stands for its own name.
    EXPECT_EQ(lastPathComponent("/"), "/");
    EXPECT_EQ(deletingLastPathComponent("/a/b/c"), "/a/b");
    // The parent of a top-level item is "/" and not an empty string.
    EXPECT_EQ(deletingLastPathComponent("/a"), "/");
    EXPECT_EQ(appendingPathComponent("/a", "b c"), "/a/b c");
    // No second slash is added after the root.
    EXPECT_EQ(appendingPathComponent("/", "b"), "/b");
    EXPECT_EQ(pathExtension("/a/Tool.app"), "app");
    // Only the part after the last dot counts. Below, a name that merely starts with a dot has no
    // extension, and a dot in a parent folder ("/a.d") is not taken for one.
    EXPECT_EQ(pathExtension("/a/archive.tar.gz"), "gz");
    EXPECT_EQ(pathExtension("/home/u/.bashrc"), "");
    EXPECT_EQ(pathExtension("/a.d/noext"), "");
}

// Folders named *.app or *.bundle count as packages; every question is counted.
struct CountingPackages {
    int asked = 0;
    std::string lastAsked;
    FSUtilities::PackageQuestion question()
    {
        // The function keeps a pointer to this object, so the counter must outlive the
        // `FSUtilities` that holds the function and must not be moved meanwhile.
        return [this](const std::string& path) {
            ++asked;
            lastAsked = path;
            std::string extension = pathExtension(path);
            return extension == "app" || extension == "bundle";
        };
    }
};

TEST(PathProfile, LinuxHiddenAndSystemItems)
{
    CountingPackages packages;
    FSUtilities fs(PathProfile::linuxProfile({"/home"}), packages.question());
    struct Case {
        const char* path;
        bool system;
        bool hidden;
    };
    // A system path is also expected to be hidden, and so is any path with a component starting
    // with a dot, even when the dot is in a parent folder. System names count only as whole
    // components from the root: "/usrlocal/x" is not in "/usr", and "etc" on a USB volume is
    // ordinary data.
    for (const Case& c : {
             Case{"/home/u/doc.txt", false, false},
             Case{"/proc/1/status", true, true},
             Case{".bashrc", false, true},
             Case{"/home/u/.bashrc", false, true},
             Case{"/home/u/.config/a", false, true},
             Case{"/usr/share/doc", true, true},
             Case{"/usrlocal/x", false, false},
             Case{"/lib64/ld.so", true, true},
             Case{"/lost+found", true, true},
             Case{"/", false, false}, // the root volume is searched like any other
             Case{"/home", false, false},
             Case{"/media/u/USB/etc/x", false, false},
             Case{"/srv/www", true, true},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs.isInsideOSDirectory(c.path), c.system);
        EXPECT_EQ(fs.isHidden(c.path), c.hidden);
    }
}

TEST(PathProfile, PackagesHideTheirInsideOnly)
{
    CountingPackages packages;
    FSUtilities fs(PathProfile::linuxProfile({}), packages.question());
    // This first call asks about "app" and stores the answer; the calls below depend on that order
    // for their counts.
    EXPECT_TRUE(fs.isHidden("/opt2//Tool.app/Contents"));
    EXPECT_EQ(packages.lastAsked, "/opt2/Tool.app"); // the folder itself, however the path was written
    EXPECT_FALSE(fs.isHidden("/opt2/Tool.app"));
    EXPECT_TRUE(fs.isHidden("/opt2/Tool.app/Contents"));
    // The framework is recognised without the package question, as the count of 1 below shows.
    EXPECT_TRUE(fs.isHidden("/x/Library/Frameworks/X.framework")); // even as the last piece
    EXPECT_TRUE(fs.hasPackageExtension("/elsewhere/Other.app"));   // served from the cache
    EXPECT_EQ(packages.asked, 1);

    // The first folder seen with an extension decides for every later one.
    EXPECT_FALSE(fs.isHidden("/data/notes.old/file"));
    // Negative answers are cached too, under the extension without its dot. That is why
    // "other.old" raises no third question.
    EXPECT_EQ(fs.packageExtensionCacheItem("old"), std::optional<bool>(false));
    EXPECT_FALSE(fs.hasPackageExtension("/data/other.old"));
    EXPECT_EQ(packages.asked, 2);

    EXPECT_FALSE(fs.hasPackageExtension("/data/noextension"));
    EXPECT_EQ(packages.asked, 2); // an empty extension asks nothing
}

TEST(PathProfile, MacOSSystemFolders)
{
    CountingPackages packages;
    FSUtilities fs(PathProfile::macOSProfile("Main", "/Users/x"), packages.question());
    struct Case {
        const char* path;
        bool system;
    };
    // Exceptions are cut out of larger system folders: "/System/Applications" from "/System", and
    // the cloud folders from the user's "Library", whose "Caches" stays a system folder. Paths on
    // the data volume or on another volume are judged by what follows the volume:
    // "/Volumes/External/private/tmp" counts like "/private/tmp".
    for (const Case& c : {
             Case{"/System/Applications/Calculator.app", false},
             Case{"/System/Library/CoreServices", true},
             Case{"/System/Volumes/Data/usr/local", true},
             Case{"/System/Volumes/Data/Users/x", false},
             Case{"/Volumes/External/private/tmp", true},
             Case{"/Volumes/External", false},
             Case{"/Volumes", true},
             Case{"/", true},
             Case{"/Users/x/Library/CloudStorage/Drive/a", false},
             Case{"/Users/x/Library/Mobile Documents", false},
             Case{"/Users/x/Library/Caches/a", true},
             Case{"/Users/x/Library", false},
             Case{"/binaries", false}, // whole components: /bin does not hold /binaries
             Case{"/Systematic", false},
         }) {
        EXPECT_EQ(fs.isInsideOSDirectory(c.path), c.system) << c.path;
    }
    EXPECT_TRUE(fs.isHidden("/Users/x/.config/a"));
    EXPECT_FALSE(fs.isHidden("/Applications/Tool.app"));
    // The package itself is shown, but not what it contains.
    EXPECT_TRUE(fs.isHidden("/Applications/Tool.app/Contents"));
}

TEST(PathProfile, VolumePaths)
{
    PathProfile mac = PathProfile::macOSProfile("Main", "/Users/x");
    EXPECT_EQ(mac.diskPathFromFullPath("/Volumes/Disk/a/b"), "/Volumes/Disk");
    EXPECT_EQ(mac.diskPathFromFullPath("/Volumes/Disk"), "/Volumes/Disk");
    // Any path outside "/Volumes" belongs to the boot volume.
    EXPECT_EQ(mac.diskPathFromFullPath("/Users/x"), "/");
    EXPECT_TRUE(mac.isDiskURL("/Volumes/Disk"));
    EXPECT_TRUE(mac.isDiskURL("/"));
    EXPECT_FALSE(mac.isDiskURL("/Volumes/Disk/a"));
    EXPECT_FALSE(mac.isDiskURL("/Users"));
    EXPECT_EQ(mac.volumeNameFromPath("/Volumes/Disk/a"), std::optional<std::string>("Disk"));
    // Outside "/Volumes" the first component is given, but only if something follows it:
    // "/Users/x" gives "Users", "/Users" gives nothing.
    EXPECT_EQ(mac.volumeNameFromPath("/Users/x"), std::optional<std::string>("Users"));
    EXPECT_EQ(mac.volumeNameFromPath("/Users"), std::nullopt);

    // On Linux the listed mount points decide, not the shape of the path. "/homer/x" is not in
    // "/home" and so falls back to "/".
    PathProfile linux = PathProfile::linuxProfile({"/home", "/media/u/USB"});
    EXPECT_EQ(linux.diskPathFromFullPath("/home/u/doc.txt"), "/home");
    EXPECT_EQ(linux.diskPathFromFullPath("/homer/x"), "/");
    EXPECT_EQ(linux.diskPathFromFullPath("/media/u/USB"), "/media/u/USB");
    EXPECT_EQ(linux.diskPathFromFullPath("/"), "/");
    EXPECT_TRUE(linux.isDiskURL("/media/u/USB/"));
    EXPECT_TRUE(linux.isDiskURL("/"));
    // A folder that merely leads to a mount point is no volume.
    EXPECT_FALSE(linux.isDiskURL("/media/u"));
    // The name is the last component of the volume's path, and "/" for the root volume.
    EXPECT_EQ(linux.volumeNameFromPath("/media/u/USB/a"), std::optional<std::string>("USB"));
    EXPECT_EQ(linux.volumeNameFromPath("/etc/x"), std::optional<std::string>("/"));
}

TEST(PathProfile, BootVolumeForms)
{
    PathProfile mac = PathProfile::macOSProfile("Main", "/Users/x");
    EXPECT_EQ(mac.bootVolumeURL(), std::optional<std::string>("/Volumes/Main"));
    EXPECT_EQ(mac.correctRootBasedPath("/Users/x"), "/Volumes/Main/Users/x");
    // The data volume's prefix is dropped before the boot volume's name is put in front, so both
    // spellings of a user path end up equal.
    EXPECT_EQ(mac.correctRootBasedPath("/System/Volumes/Data/Users/x"), "/Volumes/Main/Users/x");
    EXPECT_EQ(mac.correctRootBasedPath("/"), "/Volumes/Main/");
    EXPECT_EQ(mac.correctRootBasedPath("/Volumes/Other/a"), "/Volumes/Other/a");
    // The named boot volume becomes "/" and moves to the front, while the others keep their order.
    // A list without it, as in the next check, stays as it is.
    EXPECT_EQ(mac.namedBootVolumeURLsToSlashRoot({"/Volumes/A", "/Volumes/Main", "/Volumes/B"}),
              (std::vector<std::string>{"/", "/Volumes/A", "/Volumes/B"}));
    EXPECT_EQ(mac.namedBootVolumeURLsToSlashRoot({"/Volumes/A"}), std::vector<std::string>{"/Volumes/A"});
    // In this direction the boot volume is added in front when it is absent; "/" in the list is
    // replaced by the named form, so it doesn't appear twice.
    EXPECT_EQ(mac.fixBootVolumeURLs({"/Volumes/A"}),
              (std::vector<std::string>{"/Volumes/Main", "/Volumes/A"}));
    EXPECT_EQ(mac.fixBootVolumeURLs({"/", "/Volumes/A"}),
              (std::vector<std::string>{"/Volumes/Main", "/Volumes/A"}));

    // Without a boot volume name there is nothing to put in front, and the path comes back
    // unchanged.
    PathProfile unnamed = PathProfile::macOSProfile(std::nullopt, "/Users/x");
    EXPECT_EQ(unnamed.correctRootBasedPath("/Users/x"), "/Users/x");

    // Linux writes the boot volume as "/" only: no "/Volumes" forms, no data-volume twin.
    PathProfile linux = PathProfile::linuxProfile();
    EXPECT_EQ(linux.bootVolumeURL(), std::nullopt);
    EXPECT_EQ(linux.correctRootBasedPath("/home/u/a"), "/home/u/a");
    EXPECT_EQ(linux.correctRootBasedPath("/"), "/");
    EXPECT_EQ(linux.fixBootVolumeURLs({"/", "/home"}), (std::vector<std::string>{"/", "/home"}));
    EXPECT_EQ(linux.namedBootVolumeURLsToSlashRoot({"/home"}), std::vector<std::string>{"/home"});
}

} // namespace
} // namespace tarnivo

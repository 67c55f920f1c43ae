/*
 * Answers questions about paths by the rules of Linux or of macOS, as chosen by the factory that
 * made the profile. The macOS rules work on the path's text alone; the Linux ones use a fixed list
 * of mount points if one was given, and otherwise the current MountTable. A macOS boot volume has
 * two spellings, "/" and its name under /Volumes, and several methods convert between them. Only
 * macOSProfile sets that name, and without it those methods return their input unchanged.
 */
#include "platform/fs/PathProfile.h"

#include "platform/fs/MountTable.h"
#include "platform/fs/PathText.h"

#include <algorithm>
#include <array>

namespace tarnivo {

namespace {

constexpr std::string_view volumesPrefix = "/Volumes/";



bool linuxSystemPath(std::string_view path)
{
    static constexpr std::array<std::string_view, 14> folders = {
        "/proc", "/sys", "/dev", "/run", "/boot", "/usr", "/bin",
        "/sbin", "/etc", "/var", "/opt", "/snap", "/srv", "/lost+found"};
    for (auto folder : folders)
        if (pathIsInside(folder, path))
            return true;
    return path.starts_with("/lib"); // /lib, /lib32, /lib64, /libx32, ...
}

bool macOSSystemPath(std::string_view path, std::string_view homeLibraryFolder)
{
    static constexpr std::array<std::string_view, 16> prefixes = {
        "/bin", "/cores", "/dev",     "/etc",  "/home",   "/Library", "/net", "/Network",
        "/nfs", "/opt",   "/private", "/sbin", "/System", "/tmp",     "/usr", "/var"};
    static constexpr std::array<std::string_view, 3> folders = {"/Volumes", "/User", "/"};

    // Each pass strips one data volume prefix, so that what lies on that volume is judged as if it
    // lay at the root. The applications folder is tested on every pass, before "/System" among the
    // prefixes can claim it.
    for (;;) {
        if (path.starts_with("/System/Applications/"))
            return false;
        if (!pathIsInside(PathProfile::sysDataVolume, path))
            break;
        path.remove_prefix(PathProfile::sysDataVolume.size());
    }
    if (path.starts_with(volumesPrefix)) {
        path.remove_prefix(volumesPrefix.size());
        size_t slash = path.find('/');
        if (slash != std::string_view::npos)
            path.remove_prefix(slash); // /Volumes/Disk/bin/ls is judged as /bin/ls
    }
    for (auto prefix : prefixes)
        if (pathIsInside(prefix, path))
            return true;
    // These match only as a whole: a test for being inside "/" would claim every absolute path.
    if (std::find(folders.begin(), folders.end(), path) != folders.end())
        return true;
    // Both exceptions lie in the home Library folder, so they must be tested before the last line
    // claims everything in it. The folder's text ends in a slash, so the names are appended
    // directly.
    std::string library(homeLibraryFolder);
    if (pathIsInside(library + "CloudStorage", path) || pathIsInside(library + "Mobile Documents", path))
        return false;
    return path.starts_with(homeLibraryFolder);
}

} // namespace

PathProfile PathProfile::linuxProfile()
{
    return PathProfile();
}

PathProfile PathProfile::linuxProfile(std::vector<std::string> mountPoints)
{
    PathProfile profile;
    // With the root in the list, every absolute path falls in some mount.
    mountPoints.push_back("/");
    profile.mounts = std::move(mountPoints);
    return profile;
}

PathProfile PathProfile::macOSProfile(std::optional<std::string> bootVolumeName, std::string homeFolder)
{
    PathProfile profile;
    profile.macOS = true;
    if (bootVolumeName)
        profile.bootVolume = std::string(volumesPrefix) + *bootVolumeName;
    // The closing slash keeps a sibling such as "Library2" from matching as a prefix.
    profile.homeLibraryFolder = std::string(withoutTrailingSlashes(homeFolder)) + "/Library/";
    return profile;
}

bool PathProfile::isInsideOSDirectory(std::string_view path) const
{
    return macOS ? macOSSystemPath(path, homeLibraryFolder) : linuxSystemPath(path);
}

// Finds the longest listed mount that holds the path: with / and /mnt/usb, /mnt/usb/a gives
// /mnt/usb. `mounts` must be set, which both callers check first.
std::optional<std::string> PathProfile::fixedVolume(std::string_view path) const
{
    std::optional<std::string> best;
    for (const auto& mount : *mounts)
        if (pathIsInside(mount, path) && (!best || withoutTrailingSlashes(mount).size() > best->size()))
            best = std::string(withoutTrailingSlashes(mount));
    return best;
}

std::string PathProfile::diskPathFromFullPath(std::string_view path) const
{
    if (macOS) {
        // Whatever is not under /Volumes/ counts as lying on the boot disk; /Volumes/Disk/a/b is
        // cut to /Volumes/Disk.
        if (!path.starts_with(volumesPrefix))
            return "/";
        std::string_view rest = path.substr(volumesPrefix.size());
        size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::string(path);
        return std::string(volumesPrefix) + std::string(rest.substr(0, slash));
    }
    if (mounts)
        return fixedVolume(path).value_or("/");
    auto table = MountTable::current();
    const MountEntry* entry = MountTable::containing(*table, path);
    return entry ? entry->mountPoint : "/";
}

bool PathProfile::isDiskURL(std::string_view path) const
{
    // /Volumes/Disk has two components and "/" has none; /Volumes/Disk/a has three and is no disk.
    if (macOS)
        return pathComponents(path).size() == (path.starts_with(volumesPrefix) ? 2u : 0u);
    path = withoutTrailingSlashes(path);
    if (path == "/")
        return true;
    if (mounts)
        return fixedVolume(path) == path;
    auto table = MountTable::current();
    return std::any_of(table->begin(), table->end(),
                       [&](const MountEntry& e) { return e.mountPoint == path; });
}

// Rewrites a root-based path to start with the boot volume's name: with boot volume /Volumes/Main,
// /Users/a becomes /Volumes/Main/Users/a. A data volume prefix is cut first, so that both
// spellings of an item give the same result.
std::string PathProfile::correctRootBasedPath(std::string path) const
{
    if (!macOS || !bootVolume || !path.starts_with("/") || path.starts_with(volumesPrefix))
        return path;
    std::string_view rest = path;
    if (pathIsInside(sysDataVolume, rest))
        rest.remove_prefix(sysDataVolume.size());
    return *bootVolume + std::string(rest);
}

// Replaces the named boot volume, however often it is listed, by a single "/" at the front; a list
// without it keeps its order and content.
std::vector<std::string> PathProfile::namedBootVolumeURLsToSlashRoot(std::vector<std::string> paths) const
{
    if (!bootVolume)
        return paths;
    auto isBoot = [&](const std::string& p) { return withoutTrailingSlashes(p) == *bootVolume; };
    auto removed = std::remove_if(paths.begin(), paths.end(), isBoot);
    if (removed == paths.end())
        return paths;
    paths.erase(removed, paths.end());
    paths.insert(paths.begin(), "/");
    return paths;
}

// The other direction: the named boot volume goes first, whether or not the list held "/", and
// each "/" is dropped. The other paths keep their order.
std::vector<std::string> PathProfile::fixBootVolumeURLs(std::vector<std::string> paths) const
{
    if (!bootVolume)
        return paths;
    std::vector<std::string> fixed{*bootVolume};
    for (auto& p : paths)
        if (p != "/")
            fixed.push_back(std::move(p));
    return fixed;
}

std::optional<std::string> PathProfile::volumeNameFromPath(std::string_view path) const
{
    if (!macOS) {
        std::string disk = diskPathFromFullPath(path);
        auto parts = pathComponents(disk);
        // A disk at /mnt/usb is named "usb"; the root has no components and is named "/".
        return parts.empty() ? std::string("/") : std::string(parts.back());
    }
    auto parts = pathComponents(path);
    if (parts.size() < 2)
        return std::nullopt;
    return std::string(parts[0] != "Volumes" ? parts[0] : parts[1]);
}

} // namespace tarnivo

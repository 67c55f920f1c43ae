/*
 * Answers questions about a file or its volume from Linux system calls and the mount table.
 * resourceValue() picks the source by key and asks the system anew each time; an absent result
 * means the answer couldn't be had, which callers must keep apart from false. Most keys start with
 * statOf(), while several volume keys go through mountOf(), which takes the mount's id from the
 * file and finds that id in /proc/self/mountinfo. volume() and displayName() are typed shortcuts
 * to single keys.
 */
#include "core/URLValues.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/PackageExtensions.h"

namespace tarnivo {

namespace {

// Symbolic links aren't followed: a link to a directory is no directory here, and a dangling link
// still has a status. Asking doesn't trigger an automount either.
std::optional<struct statx> statOf(const std::filesystem::path& url, unsigned mask)
{
    struct statx status {};
    if (url.empty() ||
        statx(AT_FDCWD, url.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &status) != 0)
        return std::nullopt;
    return status;
}

std::string lastComponent(const std::filesystem::path& url)
{
    // Trailing slashes go first, so "/a/b/" gives "b", where path::filename() would give an empty
    // name. The loop leaves one character, so "///" ends as "/".
    std::string text = url.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    if (text == "/")
        return text;
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Mount table fields are escaped as octal (\040 for a space).
std::string unescapeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound makes sure three characters follow the backslash; anything else is copied as
        // it stands. "\134" is 1*64 + 3*8 + 4 = 92, a backslash, and the skip past its digits
        // keeps the result from being decoded again.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>(std::stoi(std::string(digits), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

struct Mount {
    std::filesystem::path mountPoint;
    std::string fsType;
};

// The mount with this id in /proc/self/mountinfo.
std::optional<Mount> mountWithId(std::uint64_t id)
{
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::uint64_t mountId = 0;
        std::string parent, device, root, mountPoint;
        if (!(fields >> mountId >> parent >> device >> root >> mountPoint) || mountId != id)
            continue;
        // A varying number of optional fields comes before the separator, so the type can't be
        // found by counting from the front. Spaces within a path are escaped, so a mount point
        // can't contain " - ".
        const auto separator = line.find(" - ");
        if (separator == std::string::npos)
            return std::nullopt;
        std::istringstream rest(line.substr(separator + 3));
        std::string fsType;
        rest >> fsType;
        return Mount{unescapeMountField(mountPoint), fsType};
    }
    return std::nullopt;
}

std::optional<Mount> mountOf(const std::filesystem::path& url)
{
    auto status = statOf(url, STATX_MNT_ID);
    // A kernel that doesn't report mount ids leaves the bit unset; the id would then be
    // meaningless, so the mount counts as unknown.
    if (!status || !(status->stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return mountWithId(status->stx_mnt_id);
}

bool isNetworkFileSystem(std::string_view type)
{
    // Whole type names are compared, subtype included: "fuse.sshfs" is a network type, while a
    // bare "fuse" is not in the set.
    static const std::set<std::string_view> network = {
        "nfs",  "nfs4",      "cifs",       "smb3",        "smbfs", "9p",         "afs",
        "ceph", "glusterfs", "fuse.sshfs", "fuse.davfs2", "davfs", "fuse.rclone"};
    return network.contains(type);
}

} // namespace

std::optional<URLResourceValue> resourceValue(const std::filesystem::path& url, URLValues key)
{
    switch (key) {
    case URLValues::customIconKey:
    case URLValues::effectiveIconKey:
        return std::nullopt;
    case URLValues::isDirectoryKey:
        if (auto s = statOf(url, STATX_TYPE))
            return S_ISDIR(s->stx_mode);
        return std::nullopt;
    case URLValues::isHiddenKey:
        // The name alone would do for the answer, but a file that doesn't exist has to give an
        // absent value, not false.
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        return lastComponent(url).starts_with('.');
    case URLValues::isPackageKey: {
        auto s = statOf(url, STATX_TYPE);
        if (!s)
            return std::nullopt;
        const auto name = lastComponent(url);
        const auto dot = name.rfind('.');
        // Only a directory can be a package, and its last dot must not be the first character:
        // "Notes.app" is tested with "app", but ".app" has no extension.
        return S_ISDIR(s->stx_mode) && dot != std::string::npos && dot > 0 &&
               isPackageExtension(std::string_view(name).substr(dot + 1));
    }
    case URLValues::isVolumeKey: {
        auto s = statOf(url, STATX_TYPE);
        if (!s)
            return std::nullopt;
        // The mask says whether the attribute is reported at all. If it isn't, the file is
        // compared with its own mount's mount point instead.
        if (s->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
            return (s->stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        auto mount = mountOf(url);
        if (!mount)
            return std::nullopt;
        std::error_code error;
        // The overload with an error code doesn't throw; a failed comparison reads as false.
        return std::filesystem::equivalent(mount->mountPoint, url, error);
    }
    case URLValues::isWritableKey:
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        // AT_EACCESS checks with the effective user and group. Unlike statOf, this follows links,
        // so a link answers for its target and a dangling one gives false.
        return faccessat(AT_FDCWD, url.c_str(), W_OK, AT_EACCESS) == 0;
    case URLValues::localizedNameKey:
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        return lastComponent(url); // Linux file systems have no localized names
    case URLValues::parentDirectoryURLKey: {
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        // Works on the text alone, without resolving links: "/a/../b" has the parent "/". The root
        // and a bare relative name such as "b" have none.
        auto normal = url.lexically_normal();
        if (!normal.has_filename())
            normal = normal.parent_path(); // "/a/b/" names "/a/b"
        if (normal == normal.root_path() || !normal.has_parent_path())
            return std::nullopt;
        return normal.parent_path();
    }
    case URLValues::volumeIsLocalKey:
        if (auto mount = mountOf(url))
            return !isNetworkFileSystem(mount->fsType);
        return std::nullopt;
    // Tells whether the mount is read-only as a whole, apart from the file's own permissions.
    case URLValues::volumeIsReadOnlyKey: {
        struct statvfs vfs {};
        if (url.empty() || statvfs(url.c_str(), &vfs) != 0)
            return std::nullopt;
        return (vfs.f_flag & ST_RDONLY) != 0;
    }
    case URLValues::volumeLocalizedFormatDescriptionKey:
        if (auto mount = mountOf(url))
            return mount->fsType;
        return std::nullopt;
    case URLValues::volumeURLKey:
        if (auto mount = mountOf(url))
            return mount->mountPoint;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> volume(const std::filesystem::path& url)
{
    return value<std::filesystem::path>(url, URLValues::volumeURLKey);
}

std::string displayName(const std::filesystem::path& url)
{
    // The key gives nothing for a file that doesn't exist, so the name is then taken from the path
    // itself.
    if (auto name = value<std::string>(url, URLValues::localizedNameKey); name && !name->empty())
        return *name;
    return lastComponent(url);
}

std::string displayPath(const std::filesystem::path& url)
{
    std::string path = url.string();
    constexpr std::string_view volumes = "/Volumes";
    // The prefix must end at a slash or at the end of the path: "/Volumes/Disk/a" gives "/Disk/a"
    // and "/Volumes" gives an empty text, while "/VolumesOld" stays whole.
    if (path.starts_with(volumes) && (path.size() == volumes.size() || path[volumes.size()] == '/'))
        path.erase(0, volumes.size());
    return path;
}

bool isReachable(const std::filesystem::path& url)
{
    // A dangling link counts as reachable, since the link itself is what gets looked up.
    return statOf(url, STATX_TYPE).has_value();
}

} // namespace tarnivo

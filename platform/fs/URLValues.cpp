/*
 * Answers questions about a single path by asking the kernel anew on each call; nothing is cached
 * here except the mount table's shared snapshot. resourceValue picks the source for each key:
 * statx for the item, the mount entry for its volume, or the text of the path once statx has shown
 * that the item exists. The helpers at the end build on it or on statOf, and the two display
 * functions always return text, even for an item that is missing.
 */
#include "platform/fs/URLValues.h"

#include <cstdint>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/fs/MountTable.h"
#include "platform/fs/PackageExtensions.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

namespace {

// Looks at a link itself and does not trigger an automount at the path's last component. An empty
// path and any statx failure both give no value.
std::optional<struct statx> statOf(const std::filesystem::path& url, unsigned mask)
{
    struct statx status {};
    if (url.empty() ||
        statx(AT_FDCWD, url.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &status) != 0)
        return std::nullopt;
    return status;
}

// The mount that holds the item, found by the mount id statx reports. A mount made since the shared
// snapshot was read is looked up in a fresh read of the table.
std::optional<MountEntry> mountOf(const std::filesystem::path& url)
{
    auto status = statOf(url, STATX_MNT_ID);
    // The kernel reports in stx_mask which fields it filled in; without this bit the mount id
    // would be a meaningless zero.
    if (!status || !(status->stx_mask & STATX_MNT_ID))
        return std::nullopt;
    const auto withId = [&](const MountTable::Entries& entries) -> std::optional<MountEntry> {
        for (const auto& entry : entries)
            if (static_cast<std::uint64_t>(entry.id) == status->stx_mnt_id)
                return entry;
        return std::nullopt;
    };
    // The entry is returned as a copy, so it stays valid after the snapshot is released.
    if (auto entry = withId(*MountTable::current()))
        return entry;
    return withId(MountTable::read());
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
        // Hiddenness comes from the name alone, but a missing item must give no value instead of
        // false.
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        return lastPathComponent(url.string()).starts_with('.');
    case URLValues::isPackageKey: {
        auto s = statOf(url, STATX_TYPE);
        if (!s)
            return std::nullopt;
        return S_ISDIR(s->stx_mode) && isPackageExtension(pathExtension(url.string()));
    }
    case URLValues::isVolumeKey: {
        auto s = statOf(url, STATX_TYPE);
        if (!s)
            return std::nullopt;
        // The attribute says something only when the kernel lists it in the mask. Otherwise a
        // clear bit could mean "not supported", and the item is compared with its mount point
        // instead.
        if (s->stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
            return (s->stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        auto mount = mountOf(url);
        if (!mount)
            return std::nullopt;
        std::error_code error;
        return std::filesystem::equivalent(mount->mountPoint, url, error);
    }
    case URLValues::isWritableKey:
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        // AT_EACCESS checks with the effective user and group ids, the ones that opening a file
        // would use, instead of the real ones.
        return faccessat(AT_FDCWD, url.c_str(), W_OK, AT_EACCESS) == 0;
    case URLValues::localizedNameKey:
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        return lastPathComponent(url.string()); // Linux file systems have no localized names
    case URLValues::parentDirectoryURLKey: {
        if (!statOf(url, STATX_TYPE))
            return std::nullopt;
        auto normal = url.lexically_normal();
        if (!normal.has_filename())
            normal = normal.parent_path(); // "/a/b/" names "/a/b"
        // The root has no parent, and a bare relative name such as "a" has none in its text.
        if (normal == normal.root_path() || !normal.has_parent_path())
            return std::nullopt;
        return normal.parent_path();
    }
    case URLValues::volumeIsLocalKey:
        if (auto mount = mountOf(url))
            return !mount->isNetwork;
        return std::nullopt;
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
            return std::filesystem::path(mount->mountPoint);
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
    // A missing item yields no localized name, so the last component of the text is used.
    if (auto name = value<std::string>(url, URLValues::localizedNameKey); name && !name->empty())
        return *name;
    return lastPathComponent(url.string());
}

std::string displayPath(const std::filesystem::path& url)
{
    std::string path = url.string();
    constexpr std::string_view volumes = "/Volumes";
    // The next character must end the component, so "/VolumesOld/a" is left unchanged.
    if (path.starts_with(volumes) && (path.size() == volumes.size() || path[volumes.size()] == '/'))
        path.erase(0, volumes.size());
    return path;
}

bool isReachable(const std::filesystem::path& url)
{
    return statOf(url, STATX_TYPE).has_value();
}

} // namespace tarnivo

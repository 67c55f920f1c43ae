/*
 * Answers questions about paths and about the volumes that hold them. The hidden and package tests
 * work on the path's text and keep one package answer per extension in a locked map of the
 * instance. Volume questions go through mountOf, which matches a path to the mount table, and
 * labelOf, which probes the device and remembers the outcome for the whole process. Static methods
 * that need path rules borrow the shared instance's profile. What can't be read comes back as
 * none, false or an empty result.
 */
#include "platform/fs/FSUtilities.h"

#include "platform/fs/MountTable.h"
#include "platform/fs/PathText.h"

#include "core/AppFolders.h"
#include "core/StringUtils.h"
#include "platform/fs/URLValues.h"

#include <algorithm>
#include <blkid/blkid.h>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// The mount that holds an existing path, found by the mount id statx reports, so that links and
// bind mounts lead to the right one. Null when the path can't be examined.
std::optional<MountEntry> mountOf(const std::string& path)
{
    struct statx sx {};
    // Success alone does not promise a mount id: a kernel that doesn't supply it leaves the bit
    // out of stx_mask.
    if (path.empty() || ::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &sx) != 0 ||
        !(sx.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    // Gives back a copy, so the entry outlives the table it was found in.
    auto find = [&](const MountTable::Entries& entries) -> std::optional<MountEntry> {
        for (const auto& entry : entries)
            if (static_cast<uint64_t>(entry.id) == sx.stx_mnt_id)
                return entry;
        return std::nullopt;
    };
    if (auto entry = find(*MountTable::current()))
        return entry;
    return find(MountTable::read()); // mounted a moment ago
}

std::optional<std::string> probeLabel(const std::string& device)
{
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe)
        return std::nullopt; // not readable: not root, nor in the disk group
    std::optional<std::string> label;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
    const char* value = nullptr;
    // blkid_do_safeprobe answers 0 only for one clear result; finding nothing, an ambiguous device
    // and an error all leave the label absent.
    if (blkid_do_safeprobe(probe) == 0 && blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 &&
        value && *value)
        label = value;
    // `value` points into the probe's own memory, so the text has to be copied before this call.
    blkid_free_probe(probe);
    return label;
}

// Labels by mount id and device: a probe reads the device, so each mount is probed once.
std::optional<std::string> labelOf(const MountEntry& entry)
{
    // Sources such as "tmpfs" or a network share name no local device that could be probed.
    if (!entry.source.starts_with("/dev/"))
        return std::nullopt;
    // Mount ids can be used again after an unmount. With the device in the key, id 40 on /dev/sdb1
    // and a later id 40 on /dev/sdc1 stay apart.
    static Locked<std::map<std::pair<int, std::string>, std::optional<std::string>>> labels;
    auto key = std::make_pair(entry.id, entry.source);
    // Two levels of optional: the outer one is empty when the mount was not probed yet, the inner
    // one when a probe found no label.
    auto known = labels.access([&](auto& map) -> std::optional<std::optional<std::string>> {
        auto found = map.find(key);
        if (found == map.end())
            return std::nullopt;
        return found->second;
    });
    if (known)
        return *known;
    // The slow device read happens outside the lock, so other lookups don't wait for it. Two
    // threads that both miss may both probe, and an absent label is remembered as well.
    auto label = probeLabel(entry.source);
    labels.access([&](auto& map) { map[key] = label; });
    return label;
}

uint64_t saturatingProduct(uint64_t a, uint64_t b)
{
    // Dividing tests for overflow without causing it, and a == 0 is excluded first. For a = 4096
    // the largest b allowed is 2^52 - 1; 2^52 would make 2^64 and gives the maximum instead.
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
        return std::numeric_limits<uint64_t>::max();
    return a * b;
}

} // namespace

FSUtilities& FSUtilities::shared()
{
    // Built on the first call; the language makes that happen once even when threads arrive
    // together.
    static FSUtilities instance(PathProfile::linuxProfile());
    return instance;
}

FSUtilities::FSUtilities(PathProfile profile, PackageQuestion isPackage)
    : pathProfile(std::move(profile)), isPackage(std::move(isPackage))
{
}

bool FSUtilities::isHidden(const std::string& path)
{
    // The text rule for system folders goes first, since the second test may have to ask about a
    // package.
    return isInsideOSDirectory(path) || isInvisibleOrInsidePackage(path);
}

bool FSUtilities::isInsideOSDirectory(const std::string& path)
{
    return pathProfile.isInsideOSDirectory(path);
}

// None means that the extension was not asked about yet, which differs from a stored false.
std::optional<bool> FSUtilities::packageExtensionCacheItem(const std::string& extension)
{
    return packageExtensionCache.access([&](auto& cache) -> std::optional<bool> {
        auto found = cache.find(extension);
        if (found == cache.end())
            return std::nullopt;
        return found->second;
    });
}

namespace {

// "/" and the names of `path` before `end`, joined by single slashes.
std::string walkedTo(std::string_view path, std::size_t end)
{
    // For "/a//b.app/c" and end = 9 this gives "/a/b.app". The size test below keeps the first
    // name from getting a second slash.
    std::string walked = "/";
    for (const std::string_view piece : pathComponents(path.substr(0, end))) {
        if (walked.size() > 1)
            walked += '/';
        walked += piece;
    }
    return walked;
}

} // namespace

bool FSUtilities::isInvisibleOrInsidePackage(const std::string& path)
{
    // Asked for every result and every crawled folder: the path walked so far is built only when an
    // extension is not yet known.
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string_view piece(path.data() + start, end - start);
        // Moves on before the `continue` below. After the last piece this is past the path's size,
        // which ends the loop.
        start = end + 1;
        if (piece.empty())
            continue;
        // Trailing slashes don't count: in "/x/Foo.app/" the piece "Foo.app" is still the last.
        bool last = path.find_first_not_of('/', end) == std::string::npos;
        // This holds for the last piece too, and also for "." and ".." pieces.
        if (piece.front() == '.')
            return true;
        // Spares building an extension string for the many names without a dot.
        if (piece.find('.') != std::string_view::npos) {
            std::string extension = pathExtension(piece);
            // Hidden even as the last piece, unlike the packages below, and without asking
            // isPackage.
            if (extension == "framework")
                return true;
            if (!extension.empty()) {
                std::optional<bool> cached = packageExtensionCacheItem(extension);
                if (!cached) {
                    // Asked outside the lock: two threads may both ask, the later answer stays.
                    cached = isPackage(walkedTo(path, end));
                    // Stored by extension, not by path: the answer for this folder then holds for
                    // later paths with the same extension in this instance.
                    packageExtensionCache.access([&](auto& cache) { cache[extension] = *cached; });
                }
                // If "app" is a package extension, "/x/Foo.app/y" is hidden while "/x/Foo.app" is
                // not.
                if (*cached && !last)
                    return true;
            }
        }
    }
    return false;
}

bool FSUtilities::hasPackageExtension(const std::string& path)
{
    std::string extension = pathExtension(path);
    if (extension.empty())
        return false;
    if (auto cached = packageExtensionCacheItem(extension))
        return *cached;
    // Called for its side effect of filling the cache; its own answer is not needed. The walk can
    // stop early, at a dotted folder for instance, and then the extension stays unknown and the
    // answer is false.
    isInvisibleOrInsidePackage(path);
    return packageExtensionCacheItem(extension).value_or(false);
}

bool FSUtilities::isPackageFolder(const std::string& path)
{
    return value<bool>(path, URLValues::isPackageKey).value_or(false);
}

std::optional<std::string> FSUtilities::userHomeDirectory()
{
    if (auto home = AppFolders::homeFolder())
        return home->string();
    return std::nullopt;
}

std::string FSUtilities::diskPathFromFullPath(const std::string& path)
{
    return shared().profile().diskPathFromFullPath(path);
}

std::string FSUtilities::keyForDisk(const std::string& path)
{
    return keyForDisk(path, shared().profile());
}

std::string FSUtilities::keyForDisk(const std::string& path, const PathProfile& profile)
{
    auto mount = mountOf(path);
    if (!mount)
        return "";
    auto name = labelOf(*mount);
    // Named from the mount point rather than from `path`, so that paths anywhere in the volume
    // give the same key.
    if (!name)
        name = profile.volumeNameFromPath(mount->mountPoint);
    struct statvfs info {};
    if (!name || ::statvfs(path.c_str(), &info) != 0)
        return "";
    // f_blocks counts units of f_frsize, not of f_bsize: 244140625 blocks of 4096 bytes are
    // 1000000000000, as in "Data 1000000000000 ext4".
    uint64_t capacity = saturatingProduct(info.f_blocks, info.f_frsize);
    return *name + " " + std::to_string(capacity) + " " + (mount->fsType.empty() ? "unknown" : mount->fsType);
}

std::optional<FSID> FSUtilities::fsid(const std::string& path)
{
    struct statx sx {};
    // No fields are requested because the device numbers come without a mask bit. Links are
    // followed here, so a link gives the id of its target's file system.
    if (path.empty() || ::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, 0, &sx) != 0)
        return std::nullopt;
    return FSID{{sx.stx_dev_major, sx.stx_dev_minor}};
}

std::optional<bool> FSUtilities::isDiskAPFS(const std::string& path)
{
    auto format = diskFormatRaw(path);
    if (!format)
        return std::nullopt;
    return *format == "apfs";
}

bool FSUtilities::isBackupDisk(const std::string& volumePath)
{
    // Empty for the root, so that joining gives "/Backups.backupdb" and not a doubled slash.
    std::string base = volumePath == "/" ? "" : volumePath;
    return isReachable(base + "/Backups.backupdb") || isReachable(base + "/backup_manifest.plist");
}

std::vector<LabelColor> FSUtilities::colorsForFile(const std::string& path, LabelTagManager& tags)
{
    const auto& names = fileLabelNames();
    const auto& colors = fileLabelColors();
    std::vector<LabelColor> found;
    for (const auto& tag : tags.labels(path)) {
        // A tag that is no label name gives names.size(), which the test below rejects. Names and
        // colors are paired by index, so both lists must keep the same order.
        auto position = static_cast<std::size_t>(std::find(names.begin(), names.end(), tag) - names.begin());
        if (position < names.size() && position < colors.size())
            found.push_back(colors[position]);
    }
    return found;
}

std::vector<std::string> FSUtilities::listExtendedAttributes(const std::string& path)
{
    // A null buffer asks only for the size needed. No attributes and a failure both give an empty
    // list.
    ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0)
        return {};
    std::vector<char> buffer(static_cast<size_t>(size));
    // The attributes may change between the two calls: a list that grew fails here and gives an
    // empty result, and one that shrank is why the new size is used below.
    size = ::listxattr(path.c_str(), buffer.data(), buffer.size());
    if (size < 0)
        return {};
    std::vector<std::string> names;
    std::string_view all(buffer.data(), size_t(size));
    while (!all.empty()) {
        // The names lie end to end, each closed by a null: "user.a\0user.b\0" gives two.
        size_t end = all.find('\0');
        std::string_view name = all.substr(0, end);
        if (!name.empty())
            if (auto text = utf8Data(name))
                names.push_back(*text);
        if (end == std::string_view::npos)
            break;
        all.remove_prefix(end + 1);
    }
    return names;
}

std::optional<std::string> FSUtilities::volumeName(const std::string& path)
{
    auto mount = mountOf(path);
    // Without a mount the name can only come from the path itself, not from a mount point.
    if (!mount)
        return shared().profile().volumeNameFromPath(path);
    if (auto label = labelOf(*mount))
        return label;
    return shared().profile().volumeNameFromPath(mount->mountPoint);
}

std::optional<std::string> FSUtilities::diskFormatRaw(const std::string& path)
{
    auto mount = mountOf(path);
    if (!mount || mount->fsType.empty())
        return std::nullopt;
    return mount->fsType;
}

bool FSUtilities::isMacFormatted(const std::string& path)
{
    auto format = diskFormatRaw(path);
    // A type that can't be read counts as not Mac formatted.
    return format && isMacFileSystemType(*format);
}

bool FSUtilities::isMacFileSystemType(std::string_view type)
{
    return type == "hfs" || type == "hfsplus" || type == "apfs";
}

bool FSUtilities::isDiskURL(const std::string& path)
{
    return shared().profile().isDiskURL(path);
}

const std::optional<std::string>& FSUtilities::bootVolumeURL()
{
    return shared().profile().bootVolumeURL();
}

std::string FSUtilities::correctRootBasedPath(const std::string& path)
{
    return shared().profile().correctRootBasedPath(path);
}

std::vector<std::string> FSUtilities::namedBootVolumeURLsToSlashRoot(std::vector<std::string> paths)
{
    // The list is this call's own copy, so it can be moved on; the same holds for
    // fixBootVolumeURLs.
    return shared().profile().namedBootVolumeURLsToSlashRoot(std::move(paths));
}

std::vector<std::string> FSUtilities::fixBootVolumeURLs(std::vector<std::string> paths)
{
    return shared().profile().fixBootVolumeURLs(std::move(paths));
}

} // namespace tarnivo

#pragma once

#include "platform/fs/FSItemAndAttrs.h"
#include "platform/fs/PathProfile.h"

#include "core/Locked.h"
#include "platform/tags/FileLabels.h"
#include "platform/tags/LabelTagManager.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The file-system tests and path rules that engines, filters, the volume model and the views share.
// Paths are text, compared with letter case counting. Every operation may be called from any thread.
class FSUtilities {
  public:
    // Whether the folder at a path is a package; asked at most once per extension met.
    using PackageQuestion = std::function<bool(const std::string& folderPath)>;
    // The Linux profile over the live file system.
    // Process-wide: there is one live file system and mount table.
    static FSUtilities& shared();

    explicit FSUtilities(PathProfile profile, PackageQuestion isPackage = isPackageFolder);
    virtual ~FSUtilities() = default;
    FSUtilities(const FSUtilities&) = delete;
    FSUtilities& operator=(const FSUtilities&) = delete;

    // In a system folder, or a path piece starts with ".", or inside a package. A package itself is
    // not hidden; everything below it is.
    virtual bool isHidden(const std::string& path);
    virtual bool isInsideOSDirectory(const std::string& path);
    virtual std::optional<bool> packageExtensionCacheItem(const std::string& extension);
    virtual bool hasPackageExtension(const std::string& path);
    virtual bool isInvisibleOrInsidePackage(const std::string& path);

    const PathProfile& profile() const { return pathProfile; }

    // The file system's answer (the is-package resource value): a real folder, not a link to one,
    // whose extension is in the package table.
    static bool isPackageFolder(const std::string& path);

    // The user's home: $HOME when it is absolute, else the user database's.
    static std::optional<std::string> userHomeDirectory();

    // Volumes, under the shared profile.
    static std::string diskPathFromFullPath(const std::string& path);
    // "<volume name> <total capacity in bytes> <file-system type>", e.g. "Data 1000000000 ext4"; the
    // empty text when the volume can't be read. Equal keys denote one volume.
    static std::string keyForDisk(const std::string& path);
    // The same, naming an unlabelled volume with the given profile.
    static std::string keyForDisk(const std::string& path, const PathProfile& profile);
    static bool diskKeysAreEqual(const std::string& a, const std::string& b) { return a == b; }
    // The device of the file system that holds the path (the id DirectoryIterator reports too).
    static std::optional<FSID> fsid(const std::string& path);
    // None when the file system's type can't be read.
    static std::optional<bool> isDiskAPFS(const std::string& path);
    // "Backups.backupdb" or "backup_manifest.plist" directly inside the volume.
    static bool isBackupDisk(const std::string& volumePath);
    // The names of the extended attributes of the file (links followed), in the order listed.
    static std::vector<std::string> listExtendedAttributes(const std::string& path);
    // The label colours of the item's tags that are label names, in tag order; reading the tags
    // records them in the manager's known list.
    static std::vector<LabelColor> colorsForFile(const std::string& path,
                                                 LabelTagManager& tags = LabelTagManager::shared());

    // Volume facts of the volume that holds a path.
    // The volume's label when its file system has one, else the name its path gives ("/" for the root).
    static std::optional<std::string> volumeName(const std::string& path);
    // The volume kind: its file-system type ("ext4", "vfat", "apfs", ...).
    static std::optional<std::string> diskFormatRaw(const std::string& path);
    static bool isMacFormatted(const std::string& path);    // of a Mac file-system type
    static bool isMacFileSystemType(std::string_view type); // "hfs", "hfsplus" or "apfs"

    // The boot-volume forms, under the shared profile (see PathProfile).
    static bool isDiskURL(const std::string& path);
    static const std::optional<std::string>& bootVolumeURL();
    static std::string correctRootBasedPath(const std::string& path);
    static std::vector<std::string> namedBootVolumeURLsToSlashRoot(std::vector<std::string> paths);
    static std::vector<std::string> fixBootVolumeURLs(std::vector<std::string> paths);

  private:
    const PathProfile pathProfile;
    const PackageQuestion isPackage;
    Locked<std::map<std::string, bool>> packageExtensionCache;
};

} // namespace tarnivo

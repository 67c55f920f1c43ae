#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The path conventions of the system the paths come from. At run time that is the Linux profile: the
// boot volume is "/", every other volume is its mount point, system folders are /proc /sys /dev /run
// /boot /usr /bin /sbin /lib* /etc /var /opt /snap /srv /lost+found (never /home). The macOS profile
// (boot volume also written "/Volumes/<name>", a data-volume twin under "/System/Volumes/Data") is
// there for replaying paths written in those conventions.
// Every "inside" test here goes by whole path components.
class PathProfile {
  public:
    static constexpr std::string_view sysDataVolume = "/System/Volumes/Data";

    // Volumes are the mounts of the live mount table.
    static PathProfile linuxProfile();
    // Volumes are the given mount points ("/" is always one).
    static PathProfile linuxProfile(std::vector<std::string> mountPoints);
    // A boot volume named `bootVolumeName` (none: its name can't be read) and the user's home folder.
    static PathProfile macOSProfile(std::optional<std::string> bootVolumeName, std::string homeFolder);

    bool isMacOS() const { return macOS; }

    // The path lies in a folder of the operating system.
    bool isInsideOSDirectory(std::string_view path) const;
    // The path of the volume that holds `path`.
    std::string diskPathFromFullPath(std::string_view path) const;
    // The path is a volume's root.
    bool isDiskURL(std::string_view path) const;
    // The boot volume's named form ("/Volumes/<name>"); none under Linux, whose boot volume is "/".
    const std::optional<std::string>& bootVolumeURL() const { return bootVolume; }
    // A path starting with "/" in its boot-volume form; unchanged under Linux (the text handed in is
    // handed back, so a caller that moves it in copies nothing).
    std::string correctRootBasedPath(std::string path) const;
    std::vector<std::string> namedBootVolumeURLsToSlashRoot(std::vector<std::string> paths) const;
    std::vector<std::string> fixBootVolumeURLs(std::vector<std::string> paths) const;
    // The volume name that the path alone tells, when the file system can't name the volume.
    std::optional<std::string> volumeNameFromPath(std::string_view path) const;

  private:
    PathProfile() = default;
    std::optional<std::string> fixedVolume(std::string_view path) const;

    bool macOS = false;
    std::optional<std::string> bootVolume;
    std::string homeLibraryFolder;                  // macOS: "<home>/Library/"
    std::optional<std::vector<std::string>> mounts; // Linux with a fixed list
};

} // namespace tarnivo

#pragma once

#include <string>

namespace tarnivo {

// One mounted volume. Fixed when made: a changed volume is removed and made again.
struct DiskInfo {
    std::string url;           // the volume's root folder ("/" for the boot volume)
    bool isMacFS = false;      // formatted hfs, hfsplus or apfs
    bool isBackup = false;     // Mac-formatted and holding a backup folder
    bool isLocal = true;       // not a network file system
    bool isSystemDisk = false; // Mac-formatted with "System" and "Applications" at its root
    bool isInternal = false;   // on a fixed disk of this machine (or in its memory)
    bool isDiskImage = false;  // on a loop device

    bool operator==(const DiskInfo&) const = default;
};

} // namespace tarnivo

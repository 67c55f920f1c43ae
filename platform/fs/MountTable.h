#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tarnivo {

// One mount of this process's mount namespace, as /proc/self/mountinfo lists it.
struct MountEntry {
    int id = 0;
    std::string mountPoint;
    std::string fsType;     // "ext4", "tmpfs", "nfs4", ...
    std::string source;     // "/dev/sda1", "tmpfs", "server:/export", ...
    dev_t device = 0;       // the file system's device number (st_dev of its files)
    bool isPseudo = false;  // proc, sysfs, cgroup, tmpfs, ... (libmount's list)
    bool isNetwork = false; // nfs, cifs, sshfs, ...
};

// The mount table, read through libmount.
class MountTable {
  public:
    using Entries = std::vector<MountEntry>;

    // The mounts in mountinfo order: of two mounts on one point the later one is the visible one.
    static Entries read();

    // A snapshot shared by all callers, read again once the kernel has reported a change of the table;
    // safe from any thread.
    static std::shared_ptr<const Entries> current();

    // The visible mount whose mount point holds `path` (by its text, component by component), or
    // nullptr when none does (a relative path).
    static const MountEntry* containing(const Entries& entries, std::string_view path);

    // The mount points below `folder`, written as paths that start with `folder` as given (through
    // its symbolic links, if any); none when the folder can't be resolved.
    static std::optional<std::vector<std::string>> mountPointsInside(const Entries& entries,
                                                                     const std::string& folder);
};

} // namespace tarnivo

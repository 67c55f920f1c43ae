/*
 * Reads the kernel's mount table through libmount and answers questions on the resulting list.
 * current() keeps one snapshot for the process and replaces it when the monitor reports a change;
 * containing() and mountPointsInside() work on whatever list the caller passes, so several
 * questions can be put to one consistent state.
 */
#include "platform/fs/MountTable.h"

#include "platform/fs/PathText.h"

#include <climits>
#include <cstdlib>
#include <libmount/libmount.h>
#include <mutex>

namespace tarnivo {

namespace {

// libmount gives null for a field it doesn't have, and a std::string can't be built from null.
std::string text(const char* value)
{
    return value ? value : "";
}

// Watches the kernel's mount table so that current() reads it again only after a change.
struct SharedTable {
    std::mutex mutex;
    std::shared_ptr<const MountTable::Entries> entries;
    libmnt_monitor* monitor = nullptr;

    SharedTable()
    {
        monitor = mnt_new_monitor();
        // A monitor that can't watch the kernel's table is dropped; changed() then answers true
        // each time.
        if (monitor && (mnt_monitor_enable_kernel(monitor, 1) != 0 || mnt_monitor_get_fd(monitor) < 0)) {
            mnt_unref_monitor(monitor);
            monitor = nullptr;
        }
    }
    ~SharedTable() { mnt_unref_monitor(monitor); }

    bool changed()
    {
        if (!monitor)
            return true; // nothing tells us about changes: read every time
        bool any = false;
        // Drains every queued change, so that one new read answers for them all.
        while (mnt_monitor_next_change(monitor, nullptr, nullptr) == 0)
            any = true;
        return any;
    }
};

} // namespace

MountTable::Entries MountTable::read()
{
    Entries entries;
    libmnt_table* table = mnt_new_table_from_file("/proc/self/mountinfo");
    if (!table)
        return entries;
    libmnt_iter* iterator = mnt_new_iter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (iterator && mnt_table_next_fs(table, iterator, &fs) == 0) {
        MountEntry entry;
        entry.id = mnt_fs_get_id(fs);
        entry.mountPoint = text(mnt_fs_get_target(fs));
        entry.fsType = text(mnt_fs_get_fstype(fs));
        entry.source = text(mnt_fs_get_source(fs));
        entry.device = mnt_fs_get_devno(fs);
        entry.isPseudo = mnt_fs_is_pseudofs(fs) != 0;
        entry.isNetwork = mnt_fs_is_netfs(fs) != 0;
        entries.push_back(std::move(entry));
    }
    mnt_free_iter(iterator);
    mnt_unref_table(table);
    return entries;
}

// Callers keep their snapshot alive through the shared pointer, so a later replacement does not
// disturb a list still being walked.
std::shared_ptr<const MountTable::Entries> MountTable::current()
{
    static SharedTable shared;
    std::lock_guard lock(shared.mutex);
    // changed() is asked before the table is read: a change that arrives during the read stays
    // queued and causes another read on the next call.
    if (shared.changed() || !shared.entries)
        shared.entries = std::make_shared<const Entries>(read());
    return shared.entries;
}

const MountEntry* MountTable::containing(const Entries& entries, std::string_view path)
{
    const MountEntry* best = nullptr;
    // The longest mount point wins: with mounts on / and /mnt, /mnt/a belongs to /mnt. On equal
    // length the later entry wins, as it covers the earlier one.
    for (const auto& entry : entries)
        if (pathIsInside(entry.mountPoint, path) &&
            (!best || entry.mountPoint.size() >= best->mountPoint.size()))
            best = &entry;
    return best;
}

std::optional<std::vector<std::string>> MountTable::mountPointsInside(const Entries& entries,
                                                                     const std::string& folder)
{
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved))
        return std::nullopt;
    const std::string_view real(resolved);
    const std::string_view given = withoutTrailingSlashes(folder);
    std::vector<std::string> inside;
    for (const auto& entry : entries) {
        if (entry.mountPoint == real || !pathIsInside(real, entry.mountPoint))
            continue;
        // Cuts off the resolved folder and the slash after it: if /link resolves to /data, the
        // mount /data/usb leaves "usb" and is returned as /link/usb. For "/" the slash is the
        // folder itself, so one character goes.
        const std::string_view below = std::string_view(entry.mountPoint).substr(real == "/" ? 1 : real.size() + 1);
        inside.push_back(appendingPathComponent(given, below));
    }
    return inside;
}

} // namespace tarnivo

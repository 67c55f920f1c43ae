/*
 * Keeps inotify watches on folder trees and turns the raw events into changed paths. WatchWait
 * blocks the watching thread until events or a stop arrive; readEvents() then empties the queue,
 * reports each change and keeps the watches in step with folders made, moved or deleted. Watches
 * holds two maps, from descriptor to path for naming events and from path to descriptor for
 * finding a whole subtree. Apart from WatchWait::stop() and the atomics, the state belongs to the
 * watching thread and has no lock.
 */
#include "platform/fsevents/InotifyTrees.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/Logger.h"
#include "platform/fs/OwnChanges.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

namespace {

// IN_ONLYDIR and IN_DONT_FOLLOW make the call fail for a file or a symbolic link put where a
// folder was listed, so a walk cannot leave the tree through a link.
constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// Uses lstat, so a symbolic link gives nothing, just as a file or a missing path does.
std::optional<dev_t> deviceOf(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return status.st_dev;
}


} // namespace

WatchWait::WatchWait()
{
    // When this fails epoll is not tried, so errno still tells of the eventfd.
    stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd >= 0)
        epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (valid())
        add(stopFd);
}

WatchWait::~WatchWait()
{
    for (int fd : {stopFd, epollFd})
        if (fd >= 0)
            close(fd);
}

void WatchWait::add(int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event);
}

// The eventfd is not read here, so once stop() has written to it every later wait returns false
// too, and a stop() made before the thread first waits is not missed. When events and the stop are
// ready together, the stop wins.
bool WatchWait::wait()
{
    for (;;) {
        epoll_event ready[4];
        const int count = epoll_wait(epollFd, ready, 4, -1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        for (int i = 0; i < count; ++i)
            if (ready[i].data.fd == stopFd)
                return false;
        return true;
    }
}

void WatchWait::stop()
{
    // An eventfd takes writes of eight bytes, hence the 64-bit value.
    const std::uint64_t one = 1;
    (void)!write(stopFd, &one, sizeof one);
}

// The watches of one run: every watched folder by descriptor and by path.
class InotifyTrees::Watches {
  public:
    Watches(int inotifyFd, std::size_t limit, bool subfolders)
        : fd(inotifyFd), limit(limit), subfolders(subfolders)
    {
    }

    // The answer also stays `all` when runEnding cut the walk short, so ending a run does not mark
    // the coverage as incomplete.
    enum class Added { all, someLeftOut, limitReached };

    // Watches the folder and the folders below it on its file system, nearest first, until the
    // limit. A folder that cannot be opened or watched is left out with what lies below it. Folders
    // already watched are walked through, so a tree walked again gains the folders it lacks.
    Added addTree(const std::string& root, dev_t device, const std::atomic<bool>& runEnding)
    {
        Added result = Added::all;
        // First in, first out gives the nearest-first order. With a limit of 3 and the folders /a,
        // /a/b, /a/c and /a/b/d, the first three are watched; at /a/b/d the count is 3 and the
        // walk returns limitReached.
        std::deque<std::string> queue{root};
        while (!queue.empty() && !runEnding.load()) {
            std::string folder = std::move(queue.front());
            queue.pop_front();
            // A folder already watched costs no new watch, so it is still walked through at the
            // limit.
            if (pathOfWatch.size() >= limit && !watchOfPath.count(folder))
                return Added::limitReached;
            const int wd = inotify_add_watch(fd, folder.c_str(), watchMask);
            if (wd < 0) {
                // ENOSPC means the user's watches are used up, perhaps by other programs, so it
                // can come before `limit` is reached.
                if (errno == ENOSPC)
                    return Added::limitReached;
                // A folder that vanished or was replaced by something else since it was listed
                // leaves nothing to watch, so it is no gap in the coverage.
                if (errno != ENOENT && errno != ENOTDIR)
                    result = Added::someLeftOut;
                continue;
            }
            // For a folder that already has a watch inotify returns the same descriptor, which is
            // how a second visit shows.
            if (const std::string* known = pathOf(wd)) {
                if (*known != folder)
                    continue; // the same folder reached twice: keep its first path
            } else {
                // A folder made afresh where a watched one was, whose end went unread: the old watch
                // is let go, wherever its folder went.
                if (auto replaced = watchOfPath.find(folder); replaced != watchOfPath.end()) {
                    // The kernel answers with IN_IGNORED for the old descriptor. Its pathOfWatch
                    // entry is erased here, so forget() then finds nothing and leaves the new
                    // entry for this path alone.
                    inotify_rm_watch(fd, replaced->second);
                    pathOfWatch.erase(replaced->second);
                }
                pathOfWatch[wd] = folder;
                watchOfPath[folder] = wd;
            }
            if (subfolders && !listSubfolders(folder, device, queue))
                result = Added::someLeftOut;
        }
        return result;
    }

    const std::string* pathOf(int wd) const
    {
        auto found = pathOfWatch.find(wd);
        return found == pathOfWatch.end() ? nullptr : &found->second;
    }

    void forget(int wd)
    {
        auto found = pathOfWatch.find(wd);
        if (found == pathOfWatch.end())
            return;
        watchOfPath.erase(found->second);
        pathOfWatch.erase(found);
    }

    // A watched folder moved within the trees: it and the folders below it keep their watches
    // under their new paths.
    void moved(const std::string& from, const std::string& to)
    {
        std::vector<std::pair<std::string, int>> movedWatches;
        // Paths with a common prefix are neighbours in the sorted map. For /a/b the range can also
        // hold /a/b-old, which sorts before /a/b/d, so such a sibling is skipped and does not end
        // the loop.
        for (auto it = watchOfPath.lower_bound(from); it != watchOfPath.end() && it->first.starts_with(from);) {
            if (!pathIsInside(from, it->first)) {
                ++it;
                continue;
            }
            // Moving /a/b to /a/c turns /a/b/d into /a/c plus "/d". The new entries are put in
            // after the loop, so it does not meet them.
            movedWatches.emplace_back(to + it->first.substr(from.size()), it->second);
            it = watchOfPath.erase(it);
        }
        for (auto& [path, wd] : movedWatches) {
            pathOfWatch[wd] = path;
            watchOfPath[path] = wd;
        }
    }

    // A watched folder moved out of the trees: its changes are no longer ours.
    void removeTree(const std::string& folder)
    {
        for (auto it = watchOfPath.lower_bound(folder); it != watchOfPath.end() && it->first.starts_with(folder);) {
            if (!pathIsInside(folder, it->first)) {
                ++it;
                continue;
            }
            // Without this the folder would go on being reported under its old path and would use
            // up the limit.
            inotify_rm_watch(fd, it->second);
            pathOfWatch.erase(it->second);
            it = watchOfPath.erase(it);
        }
    }

    std::size_t size() const { return pathOfWatch.size(); }

  private:
    // Queues the real subfolders on the same device. False means the folder exists but could not
    // be listed; one deleted meanwhile counts as empty.
    static bool listSubfolders(const std::string& folder, dev_t device, std::deque<std::string>& queue)
    {
        const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0)
            return errno == ENOENT;
        // From here the DIR owns dirFd and closedir() closes it; only when fdopendir() fails is it
        // closed by hand.
        DIR* dir = fdopendir(dirFd);
        if (!dir) {
            close(dirFd);
            return false;
        }
        while (const dirent* entry = readdir(dir)) {
            // Some file systems do not fill in d_type, so DT_UNKNOWN goes on to fstatat(), which
            // decides.
            if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
                continue;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat status {};
            if (fstatat(dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
                continue;
            if (status.st_dev == device) // another file system mounted here is not part of the tree
                queue.push_back(appendingPathComponent(folder, entry->d_name));
        }
        closedir(dir);
        return true;
    }

    int fd;
    std::size_t limit;
    bool subfolders;
    std::unordered_map<int, std::string> pathOfWatch;
    std::map<std::string, int> watchOfPath;
};


std::size_t InotifyTrees::userWatchLimit()
{
    std::ifstream file("/proc/sys/fs/inotify/max_user_watches");
    long long value = 0;
    if (file >> value && value > 0)
        return static_cast<std::size_t>(value);
    return 8192;
}

// 8192 gives 2048; a user limit of 3 would give 0, which is raised to 1.
std::size_t InotifyTrees::defaultLimit() { return std::max<std::size_t>(1, userWatchLimit() / 4); }

InotifyTrees::InotifyTrees(std::vector<std::string> roots, Options options, TreeWatchCoverage& coverage,
                           const std::atomic<bool>& ending)
    : roots(std::move(roots)), options(options), coverage(coverage), ending(ending),
      inotifyFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Without an inotify instance `watches` stays null, so fd() must be checked before
    // watchRoots() or readEvents() is called.
    if (inotifyFd >= 0)
        watches = std::make_unique<Watches>(inotifyFd, options.limit, options.subfolders);
}

InotifyTrees::~InotifyTrees()
{
    watches.reset();
    // Closing the instance removes its watches in the kernel.
    if (inotifyFd >= 0)
        close(inotifyFd);
}

void InotifyTrees::add(const std::string& folder)
{
    const auto device = deviceOf(folder);
    if (!device)
        return;
    // Walking the whole subtree matters for a new folder as well: what was made inside it before
    // its watch existed gave no event.
    const auto added = watches->addTree(folder, *device, ending);
    coverage.watchCount = watches->size();
    if (added == Watches::Added::all)
        return;
    coverage.coversWholeTrees = false;
    if (added == Watches::Added::limitReached && !coverage.limitLogged.exchange(true))
        Logger::shared().log("File-system events: the limit of " + std::to_string(options.limit) +
                             " folder watches is reached below " + folder +
                             "; changes in its deeper folders are not reported (the per-user limit is "
                             "/proc/sys/fs/inotify/max_user_watches)");
}

bool InotifyTrees::watchRoots()
{
    // Roots may overlap: a folder met again under the same path keeps its one watch.
    for (const auto& path : roots)
        add(std::string(withoutTrailingSlashes(path)));
    return watches->size() > 0;
}

void InotifyTrees::readEvents(const std::function<void(const std::string* path)>& changed)
{
    // The events are read in place, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    bool overflowed = false;
    // Lives across the reads, so the two halves of a move match even when they arrive in different
    // buffers.
    std::map<std::uint32_t, std::string> movedAway;
    for (;;) {
        const ssize_t length = read(inotifyFd, buffer, sizeof buffer);
        // The descriptor does not block, so an empty queue ends the loop here.
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // The length of a name includes its padding: a 16-byte header with a len of 16 puts
            // the next event 32 bytes on.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            coverage.eventsRead.fetch_add(1);
            if (event->mask & IN_IGNORED) {
                watches->forget(event->wd);
                continue;
            }
            // Tested before the lookup, as an overflow event belongs to no watch.
            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                changed(nullptr);
                continue;
            }
            const std::string* folder = watches->pathOf(event->wd);
            // Events queued before a watch was let go can still arrive after it.
            if (!folder) {
                changed(nullptr);
                continue;
            }
            // A copy, because the steps below change the maps that `folder` points into. Without a
            // name the event is about the watched folder itself.
            const std::string child = event->len == 0 ? *folder : appendingPathComponent(*folder, event->name);
            if (!OwnChanges::isOwn(child))
                changed(&child);
            // The program's own folder changes get this far too: they are not reported, but their
            // watches must still follow.
            if (!options.subfolders || !(event->mask & IN_ISDIR) || event->len == 0)
                continue;
            if (event->mask & IN_MOVED_FROM) {
                movedAway[event->cookie] = child;
            } else if (event->mask & IN_MOVED_TO) {
                auto from = movedAway.find(event->cookie);
                if (from != movedAway.end()) {
                    watches->moved(from->second, child);
                    movedAway.erase(from);
                } else {
                    // No first half was seen, so the folder came from outside the watched folders
                    // and has to be walked.
                    add(child);
                }
            } else if (event->mask & IN_CREATE) {
                add(child);
            }
        }
    }
    // Both halves of a move are queued by one rename, so a half left over moved out of the trees.
    for (const auto& [cookie, from] : movedAway)
        watches->removeTree(from);
    // Events were lost, among them maybe the making of folders: the trees are walked again.
    if (overflowed && options.subfolders && !ending.load())
        watchRoots();
    // Ended, moved and removed watches change the count without going through add().
    coverage.watchCount = watches->size();
}

} // namespace tarnivo

#include "platform/fsevents/FSEventsWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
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
#include <unordered_map>

#include "core/Logger.h"
#include "core/MainQueue.h"
#include "platform/fs/FSErrors.h"
#include "platform/fs/OwnChanges.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

namespace {

constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

// The watches of one run: every watched folder by descriptor and by path.
class WatchedTrees {
  public:
    WatchedTrees(int inotifyFd, std::size_t limit, bool subfolders)
        : fd(inotifyFd), limit(limit), subfolders(subfolders)
    {
    }

    enum class Added { all, someLeftOut, limitReached };

    // Watches the folder and the folders below it on its file system, nearest first, until the
    // limit. A folder that cannot be opened or watched is left out with what lies below it. Folders
    // already watched are walked through, so a tree walked again gains the folders it lacks.
    Added addTree(const std::string& root, dev_t device, const std::atomic<bool>& runEnding)
    {
        Added result = Added::all;
        std::deque<std::string> queue{root};
        while (!queue.empty() && !runEnding.load()) {
            std::string folder = std::move(queue.front());
            queue.pop_front();
            if (pathOfWatch.size() >= limit && !watchOfPath.count(folder))
                return Added::limitReached;
            const int wd = inotify_add_watch(fd, folder.c_str(), watchMask);
            if (wd < 0) {
                if (errno == ENOSPC)
                    return Added::limitReached;
                if (errno != ENOENT && errno != ENOTDIR)
                    result = Added::someLeftOut;
                continue;
            }
            if (const std::string* known = pathOf(wd)) {
                if (*known != folder)
                    continue; // the same folder reached twice: keep its first path
            } else {
                // A folder made afresh where a watched one was, whose end went unread: the old watch
                // is let go, wherever its folder went.
                if (auto replaced = watchOfPath.find(folder); replaced != watchOfPath.end()) {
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
        for (auto it = watchOfPath.lower_bound(from); it != watchOfPath.end() && it->first.starts_with(from);) {
            if (!pathIsInside(from, it->first)) {
                ++it;
                continue;
            }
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
            inotify_rm_watch(fd, it->second);
            pathOfWatch.erase(it->second);
            it = watchOfPath.erase(it);
        }
    }

    std::size_t size() const { return pathOfWatch.size(); }

  private:
    static bool listSubfolders(const std::string& folder, dev_t device, std::deque<std::string>& queue)
    {
        const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd < 0)
            return errno == ENOENT;
        DIR* dir = fdopendir(dirFd);
        if (!dir) {
            close(dirFd);
            return false;
        }
        while (const dirent* entry = readdir(dir)) {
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

std::optional<dev_t> deviceOf(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return status.st_dev;
}

} // namespace

std::size_t FSEventsWatcher::userWatchLimit()
{
    std::ifstream file("/proc/sys/fs/inotify/max_user_watches");
    long long value = 0;
    if (file >> value && value > 0)
        return static_cast<std::size_t>(value);
    return 8192;
}

std::shared_ptr<FSEventsWatcher> FSEventsWatcher::make(double latency) { return make(latency, Options()); }

std::shared_ptr<FSEventsWatcher> FSEventsWatcher::make(double latency, Options options)
{
    return std::shared_ptr<FSEventsWatcher>(new FSEventsWatcher(latency, options));
}

FSEventsWatcher::FSEventsWatcher(double latency, Options options)
    : _latency(latency), limit(options.watchLimit.value_or(std::max<std::size_t>(1, userWatchLimit() / 4))),
      subfolders(options.subfolders)
{
}

FSEventsWatcher::~FSEventsWatcher() { stop(); }

void FSEventsWatcher::setDelegate(std::weak_ptr<FSEventsWatcherProtocol> newDelegate)
{
    delegate = std::move(newDelegate);
}

void FSEventsWatcher::setPaths(std::vector<std::string> paths)
{
    if (!keepRunning.load())
        return;
    endRun();
    stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd < 0) {
        Logger::shared().log("File-system events: no eventfd (" + errnoName(errno) + "); changes are not reported");
        _coversWholeTrees = false;
        return;
    }
    thread = std::thread(&FSEventsWatcher::threadBody, this, std::move(paths), stopFd);
}

void FSEventsWatcher::stop()
{
    keepRunning = false;
    endRun();
}

void FSEventsWatcher::endRun()
{
    if (thread.joinable()) {
        // A walk of a large tree stops at its next folder, so the join never waits for all of it.
        runEnding = true;
        const std::uint64_t one = 1;
        (void)!write(stopFd, &one, sizeof one);
        thread.join();
        runEnding = false;
    }
    if (stopFd >= 0)
        close(stopFd);
    stopFd = -1;
}

void FSEventsWatcher::changed()
{
    if (batchOpen.exchange(true))
        return;
    MainQueue::postAfter(_latency, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->batchOpen = false;
        if (!self->keepRunning.load())
            return;
        if (auto told = self->delegate.lock())
            told->didChange();
    });
}

void FSEventsWatcher::threadBody(std::vector<std::string> paths, int stop)
{
    pthread_setname_np(pthread_self(), "FSEventsWatcher");
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int epollFd = fd < 0 ? -1 : epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0 || epollFd < 0) {
        Logger::shared().log("File-system events: no inotify instance (" + errnoName(errno) +
                             "); changes are not reported");
        _coversWholeTrees = false;
        if (fd >= 0)
            close(fd);
        return;
    }
    for (int watched : {fd, stop}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = watched;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, watched, &event);
    }

    WatchedTrees trees(fd, limit, subfolders);
    auto add = [&](const std::string& folder) {
        const auto device = deviceOf(folder);
        if (!device)
            return;
        const auto added = trees.addTree(folder, *device, runEnding);
        _watchCount = trees.size();
        if (added == WatchedTrees::Added::all)
            return;
        _coversWholeTrees = false;
        if (added == WatchedTrees::Added::limitReached && !limitLogged.exchange(true))
            Logger::shared().log("File-system events: the limit of " + std::to_string(limit) +
                                 " folder watches is reached below " + folder +
                                 "; changes in its deeper folders are not reported (the per-user limit is "
                                 "/proc/sys/fs/inotify/max_user_watches)");
    };
    for (const auto& path : paths)
        add(std::string(withoutTrailingSlashes(path)));

    alignas(inotify_event) char buffer[64 * 1024];
    bool stopping = false;
    while (!stopping) {
        epoll_event ready[2];
        const int count = epoll_wait(epollFd, ready, 2, -1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            break;
        bool relevant = false;
        bool overflowed = false;
        std::map<std::uint32_t, std::string> movedAway;
        for (int i = 0; i < count; ++i) {
            if (ready[i].data.fd == stop) {
                stopping = true;
                continue;
            }
            for (;;) {
                const ssize_t length = read(fd, buffer, sizeof buffer);
                if (length <= 0)
                    break;
                for (ssize_t offset = 0; offset < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    _eventsRead.fetch_add(1);
                    if (event->mask & IN_IGNORED) {
                        trees.forget(event->wd);
                        continue;
                    }
                    if (event->mask & IN_Q_OVERFLOW) {
                        relevant = overflowed = true;
                        continue;
                    }
                    const std::string* folder = trees.pathOf(event->wd);
                    if (!folder) {
                        relevant = true; // a folder no longer known
                        continue;
                    }
                    const std::string child =
                        event->len == 0 ? *folder : appendingPathComponent(*folder, event->name);
                    if (!OwnChanges::isOwn(child))
                        relevant = true;
                    if (!subfolders || !(event->mask & IN_ISDIR) || event->len == 0)
                        continue;
                    if (event->mask & IN_MOVED_FROM) {
                        movedAway[event->cookie] = child;
                    } else if (event->mask & IN_MOVED_TO) {
                        auto from = movedAway.find(event->cookie);
                        if (from != movedAway.end()) {
                            trees.moved(from->second, child);
                            movedAway.erase(from);
                        } else {
                            add(child);
                        }
                    } else if (event->mask & IN_CREATE) {
                        add(child);
                    }
                }
            }
        }
        // Both halves of a move are queued by one rename, so a half left over moved out of the trees.
        for (const auto& [cookie, from] : movedAway)
            trees.removeTree(from);
        // Events were lost, among them maybe the making of folders: the trees are walked again.
        if (overflowed && subfolders && !stopping)
            for (const auto& path : paths)
                add(std::string(withoutTrailingSlashes(path)));
        _watchCount = trees.size();
        if (relevant && !stopping)
            changed();
    }
    close(epollFd);
    close(fd);
}

} // namespace tarnivo

/*
 * Watches for file changes on a thread of its own and hands the changed paths to the main queue in
 * batches. open starts the thread, which tries fanotify marks on whole file systems first and
 * falls back to inotify trees when that is not allowed or fails. Paths read by either go through
 * handedOn and changed into pending, guarded by pendingLock, and deliver passes them on after the
 * latency. stop and start only gate the delivery, while invalidate ends the thread for good.
 */
#include "platform/fsevents/FSEventStream.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/fanotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <algorithm>
#include <climits>
#include <map>

#include "core/Logger.h"
#include "core/MainQueue.h"
#include "platform/fs/FSErrors.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

namespace {

constexpr std::uint64_t fanotifyMask = FAN_CREATE | FAN_DELETE | FAN_MOVED_FROM | FAN_MOVED_TO | FAN_MODIFY |
                                       FAN_ATTRIB | FAN_CLOSE_WRITE | FAN_DELETE_SELF | FAN_MOVE_SELF | FAN_ONDIR;

// A file system under a filesystem mark: its id, and a folder on it to open the events' handles from.
struct MarkedFileSystem {
    fsid_t fsid{};
    int folderFd = -1;
};

// Compares raw bytes because the kernel's event records and statfs use different types for the
// same id.
bool sameFsid(const void* a, const void* b) { return std::memcmp(a, b, sizeof(fsid_t)) == 0; }

// Every file system of `paths` under one mark each; empty when one cannot be marked.
std::vector<MarkedFileSystem> markFileSystems(int fanotifyFd, const std::vector<std::string>& paths)
{
    std::vector<MarkedFileSystem> marked;
    // Makes marking all or nothing: one failure closes the folders opened so far and empties the
    // list, which the caller reads as failure. The log line comes first because close could change
    // errno. Marks already set vanish when the caller closes the fanotify descriptor.
    auto fail = [&](const std::string& path) {
        Logger::shared().log("File-system events: " + path + " cannot be watched as a whole file system (" +
                             errnoName(errno) + ")");
        for (const auto& system : marked)
            close(system.folderFd);
        marked.clear();
    };
    for (const auto& path : paths) {
        struct statfs status {};
        if (statfs(path.c_str(), &status) != 0) {
            fail(path);
            break;
        }
        // Several paths may lie on one file system; the first one's mark already covers it all.
        if (std::any_of(marked.begin(), marked.end(),
                        [&](const auto& system) { return sameFsid(&system.fsid, &status.f_fsid); }))
            continue;
        if (fanotify_mark(fanotifyFd, FAN_MARK_ADD | FAN_MARK_FILESYSTEM, fanotifyMask, AT_FDCWD, path.c_str()) != 0) {
            fail(path);
            break;
        }
        const int folderFd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0) {
            fail(path);
            break;
        }
        marked.push_back({status.f_fsid, folderFd});
    }
    return marked;
}

// The path of the folder an event's handle names, or none when it is gone.
std::optional<std::string> folderOfHandle(const std::vector<MarkedFileSystem>& marked, const void* fsid,
                                          const file_handle* handle)
{
    const auto system = std::find_if(marked.begin(), marked.end(),
                                     [&](const auto& candidate) { return sameFsid(&candidate.fsid, fsid); });
    if (system == marked.end())
        return std::nullopt;
    // The handle is only meaningful on its own file system, hence the folder descriptor kept for
    // each one. O_PATH suffices, as the descriptor serves only to read the path back from /proc.
    const int fd = open_by_handle_at(system->folderFd, const_cast<file_handle*>(handle), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char path[PATH_MAX];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    close(fd);
    // readlink cuts a long result silently and adds no terminator, so a completely filled buffer
    // is treated as truncated.
    if (length <= 0 || length >= ssize_t(sizeof path) || path[0] != '/')
        return std::nullopt;
    return std::string(path, std::size_t(length));
}

// The changed paths of the queued events, those this process made left out.
void readFanotifyEvents(int fd, const std::vector<MarkedFileSystem>& marked, TreeWatchCoverage& coverage,
                        std::vector<std::string>& paths)
{
    alignas(fanotify_event_metadata) char buffer[64 * 1024];
    const pid_t self = getpid();
    // The events of one read mostly share a few folders.
    std::map<std::string, std::optional<std::string>> folders;
    // Reads until the queue is empty; the descriptor is non-blocking, so read then fails and ends
    // the loop. The folder cache lasts for one call, so a folder renamed later is looked up
    // afresh.
    for (;;) {
        ssize_t length = read(fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        // Records are padded to four bytes only, so each event's metadata (which holds a 64-bit mask) is
        // copied out rather than read in place.
        for (std::size_t at = 0; at + FAN_EVENT_METADATA_LEN <= std::size_t(length);) {
            fanotify_event_metadata event;
            std::memcpy(&event, buffer + at, sizeof event);
            // A length shorter than the metadata could keep the walk from advancing, and one past
            // the data read would lead outside it; either ends this buffer.
            if (event.event_len < FAN_EVENT_METADATA_LEN || at + event.event_len > std::size_t(length))
                break;
            const char* bytes = buffer + at;
            at += event.event_len;
            // Counted before the filters, so skipped events are included in the total.
            coverage.eventsRead.fetch_add(1);
            if (event.vers != FANOTIFY_METADATA_VERSION || event.pid == self)
                continue;
            if (event.mask & FAN_Q_OVERFLOW) {
                // exchange returns the former value, so the message is logged only the first time
                // the flag is set.
                if (!coverage.overflowLogged.exchange(true))
                    Logger::shared().log("File-system events: the kernel's queue of events overflowed; some "
                                         "changes are not reported");
                continue;
            }
            for (std::uint32_t offset = event.metadata_len;
                 offset + sizeof(fanotify_event_info_header) <= event.event_len;) {
                auto* header = reinterpret_cast<const fanotify_event_info_header*>(bytes + offset);
                // A zero length would repeat the same record forever.
                if (header->len == 0)
                    break;
                offset += header->len;
                if (header->info_type != FAN_EVENT_INFO_TYPE_DFID_NAME && header->info_type != FAN_EVENT_INFO_TYPE_DFID)
                    continue;
                auto* info = reinterpret_cast<const fanotify_event_info_fid*>(header);
                auto* handle = reinterpret_cast<const file_handle*>(info->handle);
                // The id and the whole handle, header included, make up the key, because equal
                // handles on two file systems name different folders. A failed lookup is cached as
                // well.
                const std::string key = std::string(reinterpret_cast<const char*>(&info->fsid), sizeof info->fsid) +
                                        std::string(reinterpret_cast<const char*>(handle),
                                                    sizeof(file_handle) + handle->handle_bytes);
                auto folder = folders.find(key);
                if (folder == folders.end())
                    folder = folders.emplace(key, folderOfHandle(marked, &info->fsid, handle)).first;
                if (!folder->second)
                    break;
                // In this record type the name follows the handle's variable-length bytes and ends
                // with a NUL.
                const char* name = header->info_type == FAN_EVENT_INFO_TYPE_DFID_NAME
                                       ? reinterpret_cast<const char*>(handle->f_handle + handle->handle_bytes)
                                       : "";
                // An event about the folder itself carries "." or no name. In the folder
                // "/home/u", the name "a.txt" gives "/home/u/a.txt", and "." gives "/home/u".
                const bool named = name[0] != '\0' && std::strcmp(name, ".") != 0;
                paths.push_back(named ? appendingPathComponent(*folder->second, name) : *folder->second);
                break;
            }
        }
    }
}

} // namespace

// The stream must be owned by a shared_ptr, since report and changed rely on weak_from_this.
std::shared_ptr<FSEventStream> FSEventStream::make(Sources sources, double latency)
{
    return std::shared_ptr<FSEventStream>(new FSEventStream(std::move(sources), latency));
}

FSEventStream::FSEventStream(Sources sources, double latency) : sources(std::move(sources)), latency(latency) {}

FSEventStream::~FSEventStream() { invalidate(); }

// A negative number stands for no form chosen yet; the stream's thread sets it once watching has
// begun.
std::optional<FSEventStream::Form> FSEventStream::form() const
{
    const int chosen = chosenForm.load();
    return chosen < 0 ? std::nullopt : std::optional(Form(chosen));
}

void FSEventStream::open(Batch onBatch, Started onStarted)
{
    // A stream opens once: a later call does nothing while wait exists, even after a failed start,
    // and nothing after invalidate.
    if (wait || ending.load())
        return;
    // Both callbacks are stored before the thread starts, so the thread never races with these
    // assignments.
    batch = std::move(onBatch);
    started = std::move(onStarted);
    wait = std::make_unique<WatchWait>();
    if (!wait->valid()) {
        Logger::shared().log("File-system events: no eventfd or epoll (" + errnoName(errno) + ")");
        report(Error::streamCreationFailed);
        return;
    }
    thread = std::thread(&FSEventStream::threadBody, this, std::ref(*wait));
}

void FSEventStream::stop()
{
    // Sets the flag and clears the list under one lock, so a changed call running at the same time
    // cannot add paths after the clearing. The thread keeps reading, which drains the kernel's
    // queue; those paths are dropped.
    std::lock_guard lock(pendingLock);
    stopped = true;
    pending.clear();
}

void FSEventStream::start() { stopped = false; }

void FSEventStream::invalidate()
{
    // Set first, so reports and batches already posted to the main queue are dropped when they
    // run. The thread holds a reference to *wait, so wait is reset only after the join. Calling
    // this again is harmless, but it must not run on the stream's own thread, which would then
    // join itself.
    ending = true;
    if (thread.joinable()) {
        wait->stop();
        thread.join();
    }
    wait.reset();
}

void FSEventStream::threadBody(WatchWait& stopped)
{
    pthread_setname_np(pthread_self(), "FSEventStream");
    // runFileSystems returns false only before it has reported success, so falling through to the
    // trees never yields two start reports.
    if (sources.fileSystemsAllowed && runFileSystems(stopped))
        return;
    if (const auto failure = runTrees(stopped))
        report(failure);
}

bool FSEventStream::runFileSystems(WatchWait& stopped)
{
    if (sources.fileSystems.empty())
        return false;
    // With FAN_REPORT_DFID_NAME an event carries the folder's handle and the entry's name instead
    // of an open descriptor, which is the form readFanotifyEvents parses.
    const int fd = fanotify_init(FAN_CLASS_NOTIF | FAN_CLOEXEC | FAN_NONBLOCK | FAN_REPORT_DFID_NAME,
                                 O_RDONLY | O_LARGEFILE);
    if (fd < 0) {
        Logger::shared().log("File-system events: whole file systems cannot be watched (" + errnoName(errno) +
                             "); the changes in the home folder and on the user's volumes are watched instead");
        return false;
    }
    const auto marked = markFileSystems(fd, sources.fileSystems);
    if (marked.empty()) {
        close(fd);
        return false;
    }
    // Stored before the report, so that form() already has its answer when the started callback
    // runs.
    chosenForm = int(Form::fileSystems);
    report(std::nullopt);
    stopped.add(fd);
    while (stopped.wait()) {
        std::vector<std::string> paths;
        readFanotifyEvents(fd, marked, coverage, paths);
        handedOn(std::move(paths));
    }
    // These descriptors are needed to resolve handles, so they stay open until the loop has ended.
    for (const auto& system : marked)
        close(system.folderFd);
    close(fd);
    return true;
}

std::optional<FSEventStream::Error> FSEventStream::runTrees(WatchWait& stopped)
{
    InotifyTrees trees(sources.trees, {.limit = sources.watchLimit.value_or(InotifyTrees::defaultLimit())}, coverage,
                       ending);
    if (trees.fd() < 0) {
        Logger::shared().log("File-system events: no inotify instance (" + errnoName(errno) + ")");
        return Error::streamCreationFailed;
    }
    stopped.add(trees.fd());
    if (!trees.watchRoots()) {
        Logger::shared().log("File-system events: none of the folders to watch could be watched");
        return Error::startStreamFailed;
    }
    chosenForm = int(Form::trees);
    report(std::nullopt);
    while (stopped.wait()) {
        std::vector<std::string> paths;
        // A null path adds nothing to the batch.
        trees.readEvents([&](const std::string* path) {
            if (path)
                paths.push_back(*path);
        });
        handedOn(std::move(paths));
    }
    return std::nullopt;
}

void FSEventStream::report(std::optional<Error> failure)
{
    // The weak reference keeps a queued report from prolonging the stream's life. The callback
    // runs later from the main queue, even when open itself finds the failure.
    MainQueue::post([weak = weak_from_this(), failure] {
        auto self = weak.lock();
        if (self && !self->ending.load() && self->started)
            self->started(failure);
    });
}

void FSEventStream::handedOn(std::vector<std::string> paths)
{
    if (!paths.empty())
        changed(std::move(paths));
    // Updated after changed, even when there were no paths, so a count seen here covers events
    // whose paths are already in pending or were dropped.
    eventsHandled = coverage.eventsRead.load();
}

void FSEventStream::changed(std::vector<std::string> paths)
{
    std::lock_guard lock(pendingLock);
    if (stopped.load())
        return;
    pending.insert(pending.end(), std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end()));
    // Only the first change of a batch schedules a delivery, so the latency runs from that one:
    // with a latency of 0.5 s, changes at 0 s and 0.2 s go out together at about 0.5 s. Steady
    // activity therefore cannot postpone delivery.
    if (std::exchange(batchOpen, true))
        return;
    MainQueue::postAfter(latency, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->deliver();
    });
}

void FSEventStream::deliver()
{
    std::vector<std::string> paths;
    {
        // The list is taken and the batch closed in one step, so a path arriving afterwards
        // schedules its own delivery. The callback runs outside the lock, which lets it call stop
        // without a deadlock.
        std::lock_guard lock(pendingLock);
        paths.swap(pending);
        batchOpen = false;
    }
    // After stop the timer still fires, finds the list empty and calls nothing.
    if (!paths.empty() && !ending.load() && !stopped.load() && batch)
        batch(std::move(paths));
}

} // namespace tarnivo

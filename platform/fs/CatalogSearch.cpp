/*
 * Walks one volume with several threads and hands out the matches in batches. search() either
 * starts the walk through begin() or checks that the root is still the same mount, then waits for
 * a full batch, the end or the time limit. Workers take folders from a shared list, read them
 * without the lock, and put subfolders and matches back under it. One mutex guards the queues,
 * counters and flags, and three condition variables carry the news between workers and caller.
 */
#include "platform/fs/CatalogSearch.h"

#include "platform/fs/DirectoryIterator.h"

#include "core/StringUtils.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

struct RootIdentity {
    int error = 0;
    FSID fileSystem;
    uint64_t mountID = 0;
};

RootIdentity identify(const std::string& path)
{
    RootIdentity identity;
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MNT_ID, &sx) != 0) {
        identity.error = errno;
        return identity;
    }
    if ((sx.stx_mask & STATX_TYPE) && !S_ISDIR(sx.stx_mode)) {
        identity.error = ENOTDIR;
        return identity;
    }
    identity.fileSystem = FSID{{sx.stx_dev_major, sx.stx_dev_minor}};
    if (sx.stx_mask & STATX_MNT_ID)
        identity.mountID = sx.stx_mnt_id;
    // Where the kernel gives no mount ID it stays 0, and the comparison in search() rests on the
    // device numbers alone.
    return identity;
}

// Folded for "contains, letter case ignored"; ASCII names, the common case, skip ICU.
std::string folded(std::string_view text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return foldCase(text);
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool inRange(int64_t value, const CatalogSearchCriteria::SecondsRange& range)
{
    return value >= range.lower && value <= range.upper;
}

} // namespace

CatalogSearch::CatalogSearch(std::string volumePath, CatalogSearchCriteria criteria,
                             CatalogSearchLimits limits)
    : volumePath(std::move(volumePath)), criteria(std::move(criteria)), limits(limits)
{
    // The parameter of the same name has been moved from, so the member must be named through
    // this.
    if (this->criteria.partialName)
        foldedName = folded(*this->criteria.partialName);
}

CatalogSearch::~CatalogSearch()
{
    stopWorkers();
}

void CatalogSearch::wakeEveryone()
{
    workAvailable.notify_all();
    roomAvailable.notify_all();
    batchReady.notify_all();
}

// Call with the mutex held. Only bytes already queued are tested, so the last match may pass the
// limit: with 639,990 of 640,000 queued, one of 100 bytes still goes in.
bool CatalogSearch::hasRoom() const
{
    return ready.size() < limits.maxMatches && readyBytes < limits.returnBufferSize;
}

void CatalogSearch::cancel()
{
    std::lock_guard lock(mutex);
    // Nothing clears this flag, so even a later search() with start returns ECANCELED.
    canceled = true;
    wakeEveryone();
}

void CatalogSearch::stopWorkers()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
        wakeEveryone();
    }
    // Joined without the lock, because a worker has to take it again to see the flag and leave.
    for (auto& worker : workers)
        worker.join();
    workers.clear();
    std::lock_guard lock(mutex);
    stopping = false;
}

void CatalogSearch::begin()
{
    // The old workers must be gone before the state they share is reset below.
    stopWorkers();
    RootIdentity root = identify(volumePath);
    if (root.error == 0) {
        // The walk reports what it can read; the root itself must be readable.
        int fd = ::open(volumePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            root.error = errno;
        else
            ::close(fd);
    }

    std::lock_guard lock(mutex);
    started = true;
    pendingFolders.clear();
    ready.clear();
    readyBytes = 0;
    busyWorkers = 0;
    rootError = root.error;
    // An unreadable root counts as a finished walk with no workers, and search() returns the
    // stored error.
    walkDone = root.error != 0;
    rootFileSystem = root.fileSystem;
    rootMountID = root.mountID;
    if (root.error != 0)
        return;
    pendingFolders.push_back(volumePath);
    // hardware_concurrency() may return 0 when the number is not known; one worker then does the
    // walk.
    unsigned count = limits.workers ? limits.workers : std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i)
        workers.emplace_back([this] {
            ::pthread_setname_np(::pthread_self(), "CatalogSearch");
            work();
        });
}

int CatalogSearch::search(bool start, std::vector<CatalogMatch>& matches)
{
    matches.clear();
    // Decided under the lock but acted on after its release, since begin() takes the same mutex.
    bool mustBegin;
    {
        std::lock_guard lock(mutex);
        if (canceled)
            return ECANCELED;
        mustBegin = start || !started;
        if (!mustBegin && rootError != 0)
            return rootError;
    }
    if (mustBegin) {
        begin();
    } else {
        RootIdentity root = identify(volumePath);
        bool sameVolume = root.error == 0 && root.fileSystem == rootFileSystem && root.mountID == rootMountID;
        if (!sameVolume) {
            stopWorkers();
            std::lock_guard lock(mutex);
            // Makes the next call begin anew, with or without start.
            started = false;
            return EBUSY;
        }
    }

    std::unique_lock lock(mutex);
    if (rootError != 0)
        return rootError;
    auto deadline = std::chrono::steady_clock::now() + limits.timeLimit;
    // At the deadline the wait just ends: whatever is queued goes out, perhaps nothing, with
    // EAGAIN.
    batchReady.wait_until(lock, deadline, [&] { return canceled || walkDone || !hasRoom(); });
    if (canceled)
        return ECANCELED;

    size_t bytes = 0;
    while (!ready.empty() && matches.size() < limits.maxMatches) {
        size_t size = entryBytes(ready.front());
        // The first match goes out whatever its size, so one larger than the whole buffer cannot
        // block the queue.
        if (!matches.empty() && bytes + size > limits.returnBufferSize)
            break;
        bytes += size;
        readyBytes -= size;
        matches.push_back(std::move(ready.front()));
        ready.pop_front();
    }
    roomAvailable.notify_all();
    // Matches can still be queued after the walk has ended, so 0 needs both conditions.
    return walkDone && ready.empty() ? 0 : EAGAIN;
}

size_t CatalogSearch::entryBytes(const CatalogMatch& match)
{
    // A name of 31 bytes counts 96 + 31 + 1 = 128, so 5,000 such matches fill the default 640,000
    // bytes before the count limit is reached.
    return CatalogSearchLimits::entryHeaderBytes + match.name.size() + 1;
}

bool CatalogSearch::matchesCriteria(const FSItemAndAttrs& item) const
{
    if (item.isDirectory ? !criteria.matchDirectories : !criteria.matchFiles)
        return false;
    if (criteria.modificationDate && !inRange(item.modifyTime.tv_sec, *criteria.modificationDate))
        return false;
    if (criteria.creationDate && !inRange(item.createTime.tv_sec, *criteria.creationDate))
        return false;
    if (criteria.fileSize) {
        // A range whose lower bound is above 0 therefore leaves out folders.
        uint64_t size = item.isDirectory ? 0 : item.fileSize;
        if (size < criteria.fileSize->lower || size > criteria.fileSize->upper)
            return false;
    }
    return true;
}

void CatalogSearch::work()
{
    DirectoryIterator iterator;
    std::vector<std::string> subfolders;
    std::vector<CatalogMatch> found;
    std::unique_lock lock(mutex);
    for (;;) {
        // An empty list alone does not end a worker, as a busy one may still add subfolders.
        workAvailable.wait(lock, [&] { return stopping || canceled || walkDone || !pendingFolders.empty(); });
        if (stopping || canceled || walkDone)
            return;
        std::string folder = std::move(pendingFolders.back());
        pendingFolders.pop_back();
        // Counted under the same lock as the removal, so nobody sees an empty list and no busy
        // worker while this folder is unread.
        ++busyWorkers;
        lock.unlock();

        subfolders.clear();
        found.clear();
        iterator.forEachEntry(folder, [&](const DirectoryEntry& entry) {
            const char* name = entry.name();
            bool nameMatches = !criteria.partialName || folded(name).find(foldedName) != std::string::npos;
            // Attributes are read only where they decide something: for folders (one file system) and for
            // entries whose name matches.
            const auto kind = entry.kind();
            // An entry of unknown kind goes on even if its name does not match, because it may be
            // a folder to enter.
            if (kind != DirectoryEntry::Kind::unknown && kind != DirectoryEntry::Kind::directory && !nameMatches)
                return;
            FSItemAndAttrs item;
            if (!entry.describe(item))
                return;
            if (item.isDirectory && item.fileSystem && *item.fileSystem == rootFileSystem)
                subfolders.push_back(entry.path());
            if (!nameMatches || !matchesCriteria(item))
                return;
            CatalogMatch match;
            match.isDirectory = item.isDirectory;
            match.size = item.isDirectory ? 0 : item.fileSize;
            match.creationTime = item.createTime.tv_sec;
            match.modificationTime = item.modifyTime.tv_sec;
            match.accessTime = item.accessTime.tv_sec;
            match.fileSystem = item.fileSystem;
            match.fileID = item.object;
            match.name = name;
            match.path = entry.path();
            found.push_back(std::move(match));
        });

        lock.lock();
        // Subfolders are shared before the wait for room, so other workers can read on while this
        // one is held up.
        for (auto& path : subfolders)
            pendingFolders.push_back(std::move(path));
        if (subfolders.size() == 1)
            workAvailable.notify_one();
        else if (subfolders.size() > 1)
            workAvailable.notify_all();
        for (size_t next = 0; next < found.size();) {
            // A worker waiting here still counts as busy, which keeps the walk from being declared
            // done while it holds matches.
            roomAvailable.wait(lock, [&] { return stopping || canceled || hasRoom(); });
            if (stopping || canceled)
                break;
            while (next < found.size() && hasRoom()) {
                readyBytes += entryBytes(found[next]);
                ready.push_back(std::move(found[next++]));
            }
            // A partly filled batch wakes nobody; the caller gets it at the end of the walk or at
            // its deadline.
            if (!hasRoom())
                batchReady.notify_one();
        }
        // The last busy worker with no folder left ends the walk, waking idle workers to return
        // and the caller to collect the rest.
        if (--busyWorkers == 0 && pendingFolders.empty()) {
            walkDone = true;
            wakeEveryone();
        }
    }
}

} // namespace tarnivo

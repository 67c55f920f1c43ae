#pragma once

#include "platform/fs/FSItemAndAttrs.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnivo {

// What a catalog search asks of every entry of the volume. Absent criteria match everything.
struct CatalogSearchCriteria {
    struct SecondsRange {
        int64_t lower = 0; // inclusive, whole seconds since 1970
        int64_t upper = 0; // inclusive
    };
    struct SizeRange {
        uint64_t lower = 0; // inclusive, bytes
        uint64_t upper = 0; // inclusive
    };

    std::optional<std::string> partialName; // the name contains this text, letter case ignored
    std::optional<SecondsRange> modificationDate;
    std::optional<SecondsRange> creationDate; // entries without a birth time have creation time 0
    std::optional<SizeRange> fileSize;        // folders have size 0
    bool matchFiles = true;                   // files and symbolic links
    bool matchDirectories = true;
};

// How much one call hands back at most: a batch ends at `maxMatches` entries, when its entries fill
// `returnBufferSize` bytes (each entry counts `entryHeaderBytes` plus its name and a terminating zero)
// or when `timeLimit` has passed, whichever comes first.
struct CatalogSearchLimits {
    static constexpr size_t entryHeaderBytes = 96;
    size_t maxMatches = 10000;
    size_t returnBufferSize = 640000;
    std::chrono::milliseconds timeLimit = std::chrono::seconds(60);
    unsigned workers = 0; // 0: one per core
};

struct CatalogMatch {
    std::string path; // full path, starting with the volume's path
    std::string name;
    bool isDirectory = false;
    uint64_t size = 0; // 0 for folders
    int64_t creationTime = 0;
    int64_t modificationTime = 0;
    int64_t accessTime = 0;
    std::optional<FSID> fileSystem;
    std::optional<uint64_t> fileID;
};

// Searches one volume for entries that meet the criteria by walking it in parallel: one file system
// only (mount points are reported but not entered), symbolic links never followed, the volume's root
// itself not reported. The walk runs ahead of the caller on its worker threads, holding back once a
// full batch is waiting, and keeps its place between calls.
class CatalogSearch {
  public:
    CatalogSearch(std::string volumePath, CatalogSearchCriteria criteria, CatalogSearchLimits limits = {});
    ~CatalogSearch();
    CatalogSearch(const CatalogSearch&) = delete;
    CatalogSearch& operator=(const CatalogSearch&) = delete;

    // One call hands the next batch to `matches` (replacing its contents). With `start` the walk
    // begins again from the volume's root; otherwise it continues where the last call left off (the
    // first call always starts). Returns 0 when the volume has been searched to its end, EAGAIN when
    // more matches may follow, EBUSY when the volume was unmounted or replaced during the search (call
    // again with `start`), ECANCELED after cancel(), or the error that keeps the volume's root from
    // being listed (ENOENT, ENOTDIR, EACCES, ...).
    int search(bool start, std::vector<CatalogMatch>& matches);

    // Stops the walk from any thread; a running or later search() returns ECANCELED.
    void cancel();

  private:
    // Every criterion but the name.
    bool matchesCriteria(const FSItemAndAttrs& item) const;
    void begin();
    void stopWorkers();
    void wakeEveryone();
    bool hasRoom() const;
    void work();
    static size_t entryBytes(const CatalogMatch& match);

    const std::string volumePath;
    const CatalogSearchCriteria criteria;
    const CatalogSearchLimits limits;
    std::string foldedName;

    std::mutex mutex;
    std::condition_variable workAvailable; // for workers: folders pending or the walk over
    std::condition_variable roomAvailable; // for workers holding matches: the caller took a batch
    std::condition_variable batchReady;    // for the caller: a full batch, the end, or canceled
    std::vector<std::string> pendingFolders;
    std::deque<CatalogMatch> ready;
    size_t readyBytes = 0;
    unsigned busyWorkers = 0;
    bool started = false;
    bool stopping = false; // workers are asked to end (restart, destruction)
    bool canceled = false;
    bool walkDone = false;
    int rootError = 0;
    FSID rootFileSystem;
    uint64_t rootMountID = 0;
    std::vector<std::thread> workers;
};

} // namespace tarnivo

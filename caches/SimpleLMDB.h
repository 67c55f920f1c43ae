#pragma once

#include "caches/DataConvertible.h"
#include "caches/LMDBDatabase.h"
#include "caches/LMDBEnvironment.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// A key/value store in one LMDB data file (no directory, no LMDB lock file) holding the database
// "SimpleLMDB". Values are addressed by a group and a key (stored as group text + key text). One
// mutex serialises every use of the LMDB objects in this process; an exclusive advisory lock on the
// file keeps other processes (and other stores) from opening the same file while it is open.
class SimpleLMDB {
  public:
    // launchDate stamps the name of the temporary copy made by compact(); none gives no stamp.
    explicit SimpleLMDB(std::optional<std::chrono::system_clock::time_point> launchDate = std::nullopt);
    ~SimpleLMDB();
    SimpleLMDB(const SimpleLMDB&) = delete;
    SimpleLMDB& operator=(const SimpleLMDB&) = delete;

    // A missing file is always created, whatever create says. A damaged file is refused with an
    // LMDBError (corrupted or invalid); a file open elsewhere with an LMDBError carrying EWOULDBLOCK.
    // A new file gets `mode` without execute bits (shared copies pass their folder's).
    void open(const std::filesystem::path& file, bool create, mode_t mode = defaultCacheFileMode);
    void close();
    bool isOpen() const;

    template <typename V>
    void put(const V& value, const std::string& group, const std::string& forKey,
             lmdb::Database::PutFlags flags = lmdb::Database::PutFlags::none)
    {
        std::lock_guard guard(lock_);
        if (database_)
            database_->put(value, makeKey(group, forKey), flags);
    }
    void put(const std::vector<lmdb::ValueGroupKey>& entries,
             lmdb::Database::PutFlags flags = lmdb::Database::PutFlags::none);
    // Deletes the (group, key) pairs and stores the entries in one transaction.
    void put(const std::vector<lmdb::ValueGroupKey>& entries,
             const std::vector<std::pair<std::string, std::string>>& deletingGroupKeys);
    template <typename V> std::optional<V> get(const std::string& group, const std::string& forKey)
    {
        std::lock_guard guard(lock_);
        if (!database_)
            return std::nullopt;
        return database_->get<V>(makeKey(group, forKey));
    }
    void deleteKey(const std::string& group, const std::string& forKey);

    // Writes a compacted copy beside the file, closes the store, renames the copy over the file and
    // opens it again. A failure is thrown; a failed rename leaves the store closed and the copy beside.
    void compact(const std::filesystem::path& db);
    // The path of the copy compact() writes for a file.
    std::filesystem::path compactionCopyPath(const std::filesystem::path& db) const;

    std::uint32_t newAutoIncrementedID(const std::string& group);

    // Calls handler for every pair whose key starts with prefix, in key byte order, fetching
    // batchSize pairs per lock hold. Errors of the handler end the scan and pass on.
    void keyValuesWith(const std::string& prefix, std::size_t batchSize,
                       const std::function<void(const std::string& key, const LMDBData& value)>& handler);

    static std::string makeKey(const std::string& group, const std::string& key) { return group + key; }

    // Whether a file is one of these stores with content, read without opening it as one: a regular file
    // (not a link) that passes the structure check and holds the database. Never throws.
    static bool isStoreFile(const std::filesystem::path& file);

    static constexpr const char* databaseName = "SimpleLMDB";
    static constexpr std::int64_t mapSize = 8589934590;
    static constexpr std::uint32_t maxDatabases = 32;

  private:
    void openEnvironment(const std::filesystem::path& file, int lockedFD);
    void closeEnvironment();

    std::optional<std::chrono::system_clock::time_point> launchDate_;
    std::shared_ptr<lmdb::Environment> environment_;
    std::shared_ptr<lmdb::Database> database_;
    int lockFD_ = -1;
    mutable std::mutex lock_;
};

} // namespace tarnivo

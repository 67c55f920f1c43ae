#include "caches/SimpleLMDB.h"

#include "caches/LMDBError.h"
#include "caches/LMDBFileCheck.h"
#include "core/LogFunc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarnivo {

namespace {

// Opens (creating it when missing) and exclusively locks a file; the lock lives as long as the fd.
int openLocked(const std::filesystem::path& file, mode_t mode)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, cacheFileMode(mode));
    if (fd < 0)
        throw LMDBError(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw LMDBError(LMDBError::Kind::other, EWOULDBLOCK,
                            "The cache file is in use by another process: " + file.string());
        throw LMDBError(err);
    }
    return fd;
}

std::string sizeText(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? std::string() : std::to_string(size);
}

} // namespace

SimpleLMDB::SimpleLMDB(std::optional<std::chrono::system_clock::time_point> launchDate)
    : launchDate_(launchDate)
{
}

SimpleLMDB::~SimpleLMDB()
{
    close();
}

void SimpleLMDB::open(const std::filesystem::path& file, bool /*create*/, mode_t mode)
{
    const int fd = openLocked(file, mode);
    try {
        openEnvironment(file, fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (lockFD_ >= 0)
        ::close(lockFD_);
    lockFD_ = fd;
}

void SimpleLMDB::openEnvironment(const std::filesystem::path& file, int lockedFD)
{
    LMDBFileCheck::verify(lockedFD);
    auto environment = lmdb::Environment::make(
        file.string(), lmdb::Environment::Flags::noSubDir | lmdb::Environment::Flags::noLock, maxDatabases,
        std::nullopt, mapSize);
    auto database = environment->openDatabase(std::string(databaseName), lmdb::Database::Flags::create);
    std::lock_guard guard(lock_);
    environment_ = std::move(environment);
    database_ = std::move(database);
}

bool SimpleLMDB::isStoreFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool store = false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        try {
            const auto names = LMDBFileCheck::verify(fd);
            store = std::find(names.begin(), names.end(), databaseName) != names.end();
        } catch (const std::exception&) {
        }
    }
    ::close(fd);
    return store;
}

void SimpleLMDB::closeEnvironment()
{
    // Taken here although LMDB calls are not made: a reader holding the lock must not see the
    // pointers change under it.
    std::lock_guard guard(lock_);
    database_.reset();
    environment_.reset();
}

void SimpleLMDB::close()
{
    closeEnvironment();
    if (lockFD_ >= 0) {
        ::close(lockFD_);
        lockFD_ = -1;
    }
}

bool SimpleLMDB::isOpen() const
{
    std::lock_guard guard(lock_);
    return database_ != nullptr;
}

void SimpleLMDB::put(const std::vector<lmdb::ValueGroupKey>& entries, lmdb::Database::PutFlags flags)
{
    std::lock_guard guard(lock_);
    if (database_)
        database_->put(entries, flags);
}

void SimpleLMDB::put(const std::vector<lmdb::ValueGroupKey>& entries,
                     const std::vector<std::pair<std::string, std::string>>& deletingGroupKeys)
{
    std::lock_guard guard(lock_);
    if (database_)
        database_->put(entries, deletingGroupKeys, lmdb::Database::PutFlags::none);
}

void SimpleLMDB::deleteKey(const std::string& group, const std::string& forKey)
{
    std::lock_guard guard(lock_);
    if (database_)
        database_->deleteValue(makeKey(group, forKey));
}

std::uint32_t SimpleLMDB::newAutoIncrementedID(const std::string& group)
{
    const std::string key = "private.lastAutoID";
    const std::uint32_t last = get<std::uint32_t>(group, key).value_or(0);
    if (last == UINT32_MAX)
        throw LMDBError(LMDBError::Kind::other, ERANGE, "No item ids are left in this cache file");
    put(last + 1, group, key);
    return last + 1;
}

std::filesystem::path SimpleLMDB::compactionCopyPath(const std::filesystem::path& db) const
{
    std::string stamp;
    if (launchDate_) {
        const double seconds = std::chrono::duration<double>(launchDate_->time_since_epoch()).count();
        stamp = std::to_string(static_cast<long long>(std::floor(seconds - referenceDateOffset)));
    }
    std::filesystem::path copy = db;
    copy.replace_extension("db_tmp" + stamp);
    return copy;
}

void SimpleLMDB::compact(const std::filesystem::path& db)
{
    const std::filesystem::path copy = compactionCopyPath(db);
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    LogFunc(sizeText(db));
    int copyFD;
    {
        std::lock_guard guard(lock_);
        if (!database_)
            return;
        // The copy has the file's mode before its first byte is written, and is locked before it
        // takes the file's name, so that the name is never unlocked.
        struct stat st;
        const mode_t mode = fstat(lockFD_, &st) == 0 ? cacheFileMode(st.st_mode) : defaultCacheFileMode;
        copyFD = openLocked(copy, mode);
        try {
            if (fchmod(copyFD, mode) != 0 || ftruncate(copyFD, 0) != 0)
                throw LMDBError(errno);
            database_->copyCompact(copyFD);
            if (fdatasync(copyFD) != 0)
                throw LMDBError(errno);
        } catch (...) {
            ::close(copyFD);
            std::filesystem::remove(copy, ignored);
            throw;
        }
    }
    LogFunc(sizeText(copy));
    closeEnvironment();
    if (::rename(copy.c_str(), db.c_str()) != 0) {
        const int err = errno;
        ::close(copyFD);
        close();
        throw std::system_error(err, std::generic_category(),
                                "Could not replace " + db.string() + " by its compacted copy");
    }
    ::close(lockFD_);
    lockFD_ = copyFD;
    try {
        openEnvironment(db, lockFD_);
    } catch (...) {
        close();
        throw;
    }
}

void SimpleLMDB::keyValuesWith(const std::string& prefix, std::size_t batchSize,
                               const std::function<void(const std::string&, const LMDBData&)>& handler)
{
    std::shared_ptr<lmdb::Database> database;
    {
        std::lock_guard guard(lock_);
        database = database_;
    }
    if (!database)
        return;
    const LMDBData prefixData = asData(prefix);
    LMDBData lastKey;
    for (;;) {
        std::optional<lmdb::KeyValueBatch> batch;
        {
            std::lock_guard guard(lock_);
            batch = database->nextKeyValueBatch(lastKey, prefixData, batchSize);
        }
        if (!batch)
            return;
        for (const auto& [key, value] : *batch)
            handler(key, value);
    }
}

} // namespace tarnivo

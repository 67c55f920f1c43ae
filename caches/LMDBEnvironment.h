/*
 * Couples one MDB_env handle with the flags it was opened with. make yields a ready environment,
 * openDatabase opens databases on it, and transactions read handle() and flags() when they begin.
 */
#pragma once

#include "caches/CacheFileMode.h"
#include "caches/LMDBDatabase.h"
#include "caches/LMDBError.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Declared here so that includers do not need lmdb.h.
typedef struct MDB_env MDB_env;

namespace tarnivo::lmdb {

// One LMDB environment; closed when the last owner lets go (databases keep theirs alive).
class Environment : public std::enable_shared_from_this<Environment> {
  public:
    // The values are LMDB's own bits, because make hands them to mdb_env_open unchanged.
    enum class Flags : std::int32_t {
        none = 0,
        fixedMap = 0x1,
        noSubDir = 0x4000,
        noSync = 0x10000,
        readOnly = 0x20000,
        noMetaSync = 0x40000,
        writeMap = 0x80000,
        mapAsync = 0x100000,
        noTLS = 0x200000,
        noLock = 0x400000,
        noReadahead = 0x800000,
        noMemoryInit = 0x1000000,
    };

    // Creates and opens the environment; files it creates get `mode` without execute bits.
    static std::shared_ptr<Environment> make(const std::string& path, Flags flags,
                                             std::optional<std::uint32_t> maxDBs,
                                             std::optional<std::uint32_t> maxReaders,
                                             std::optional<std::int64_t> mapSize,
                                             mode_t mode = defaultCacheFileMode);
    ~Environment();
    // A copy would close the same handle a second time.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    MDB_env* handle() const { return handle_; }
    Flags flags() const { return flags_; }

    std::shared_ptr<Database> openDatabase(const std::optional<std::string>& named, Database::Flags flags);

  private:
    // Private, so that outside code has to go through make and gets a shared pointer.
    Environment() = default;

    MDB_env* handle_ = nullptr;
    Flags flags_ = Flags::none;
};

} // namespace tarnivo::lmdb

namespace tarnivo {
// Without this specialisation operator|, contains and rawValue would not accept the enum.
template <> struct IsLMDBOptionSet<lmdb::Environment::Flags> : std::true_type {
};
} // namespace tarnivo

#pragma once

#include "caches/DataConvertible.h"
#include "caches/LMDBError.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnivo::lmdb {

class Environment;
class Cursor;
class KeyPrefixCursor;

// One entry of a grouped batch, stored under the group's text followed directly by the key's text.
struct ValueGroupKey {
    LMDBData value;
    std::string group;
    std::string key;
};

struct Stats {
    std::uint32_t pageSize = 0;
    std::uint32_t depth = 0;
    std::int64_t branchPageCount = 0;
    std::int64_t leafPageCount = 0;
    std::int64_t overflowPageCount = 0;
    std::int64_t entries = 0;
};

// A pair read by a batch scan: the key as text and a copy of its value.
using KeyValueBatch = std::vector<std::pair<std::string, LMDBData>>;

// One named database of an environment. Each operation runs in a transaction of its own; the batched
// puts store a whole batch in one transaction.
class Database : public std::enable_shared_from_this<Database> {
  public:
    enum class Flags : std::int32_t {
        none = 0,
        reverseKey = 0x2,
        duplicateSort = 0x4,
        integerKey = 0x8,
        duplicateFixed = 0x10,
        integerDuplicate = 0x20,
        reverseDuplicate = 0x40,
        create = 0x40000,
    };
    enum class PutFlags : std::int32_t {
        none = 0,
        noOverwrite = 0x10,
        noDuplicateData = 0x20,
        reserve = 0x10000,
        append = 0x20000,
        appendDuplicate = 0x40000,
    };

    // An absent name opens the environment's main database.
    Database(std::shared_ptr<Environment> environment, const std::optional<std::string>& name, Flags flags);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::uint32_t handle() const { return handle_; }
    Environment& environment() const { return *environment_; }

    std::int64_t count();
    Stats stats();
    // Writes a compacted copy of the environment to an open, empty file.
    void copyCompact(int destinationFD);

    template <typename V, typename K> std::optional<V> get(const K& key)
    {
        const std::optional<LMDBData> bytes = getData(asData(key));
        if (!bytes)
            return std::nullopt;
        return DataConvertible<V>::fromData(*bytes);
    }
    template <typename K> bool exists(const K& key) { return getData(asData(key)).has_value(); }
    template <typename V, typename K> void put(const V& value, const K& key, PutFlags flags)
    {
        putData(asData(value), asData(key), flags);
    }
    template <typename V, typename K>
    void put(const std::vector<V>& values, const std::vector<K>& keys, PutFlags flags)
    {
        std::vector<std::pair<LMDBData, LMDBData>> pairs;
        for (std::size_t i = 0; i < values.size() && i < keys.size(); ++i)
            pairs.emplace_back(asData(keys[i]), asData(values[i]));
        putPairs(pairs, flags);
    }
    void put(const std::vector<ValueGroupKey>& entries, PutFlags flags);
    // Deletes the keys (group text + key text; missing ones are ignored), then stores the entries,
    // all in one transaction.
    void put(const std::vector<ValueGroupKey>& entries,
             const std::vector<std::pair<std::string, std::string>>& deletingGroupKeys, PutFlags flags);
    template <typename K> void deleteValue(const K& key) { deleteData(asData(key)); }
    void empty();
    void drop();

    // Whole-database walk in key order, in a read-only transaction of its own.
    std::unique_ptr<Cursor> cursor();
    std::unique_ptr<Cursor> makeIterator();
    std::int64_t underestimatedCount() { return stats().entries; }

    std::unique_ptr<KeyPrefixCursor> keyPrefixCursor(const std::string& prefix);
    // Up to batchSize pairs whose keys start with prefix and sort after lastKey, which it advances;
    // absent when none is left. Throws only when its read transaction cannot begin.
    std::optional<KeyValueBatch> nextKeyValueBatch(LMDBData& lastKey, const LMDBData& prefix,
                                                   std::size_t batchSize);

  private:
    std::optional<LMDBData> getData(const LMDBData& key);
    void putData(const LMDBData& value, const LMDBData& key, PutFlags flags);
    void putPairs(const std::vector<std::pair<LMDBData, LMDBData>>& keyValues, PutFlags flags,
                  const std::vector<LMDBData>& deletingKeys = {});
    void deleteData(const LMDBData& key);
    void dropData(int del);

    std::uint32_t handle_ = 0;
    bool open_ = false;
    std::shared_ptr<Environment> environment_;
};

} // namespace tarnivo::lmdb

namespace tarnivo {
template <> struct IsLMDBOptionSet<lmdb::Database::Flags> : std::true_type {
};
template <> struct IsLMDBOptionSet<lmdb::Database::PutFlags> : std::true_type {
};
} // namespace tarnivo

/*
 * Wraps one LMDB database handle in reads, writes and scans over byte strings. Single operations
 * run inside a callback that returns how its transaction ends, while cursors receive an open
 * transaction and end it themselves. Puts by group join group and key into one key and pass
 * through putPairs, where deletes and writes share a transaction. Batched scans keep their place
 * in the caller's lastKey, so no transaction stays open between two batches.
 */
#include "caches/LMDBDatabase.h"

#include "caches/LMDBCursor.h"
#include "caches/LMDBEnvironment.h"
#include "caches/LMDBTransaction.h"

#include <algorithm>
#include <cstring>
#include <lmdb.h>

namespace tarnivo::lmdb {

namespace {

// Lends the bytes to LMDB without copying, so the vector must outlive the use of the result. The
// cast is needed because MDB_val has no const pointer.
MDB_val val(const LMDBData& bytes)
{
    return MDB_val{bytes.size(), const_cast<std::uint8_t*>(bytes.data())};
}

// Must be called while the transaction that produced v is still open, since the memory belongs to
// LMDB.
LMDBData copy(const MDB_val& v)
{
    const auto* p = static_cast<const std::uint8_t*>(v.mv_data);
    return LMDBData(p, p + v.mv_size);
}

using Action = Transaction::Action;
constexpr auto writeFlags = Transaction::Flags::none;
constexpr auto readFlags = Transaction::Flags::readOnly;

} // namespace

Database::Database(std::shared_ptr<Environment> environment, const std::optional<std::string>& name,
                   Flags flags)
    : environment_(std::move(environment))
{
    // Other transactions may use the new handle only after this one has committed. Without a name,
    // the environment's main database is opened.
    Transaction(*environment_, nullptr, writeFlags, [&](Transaction& txn) {
        MDB_dbi dbi = 0;
        checkLMDB(mdb_dbi_open(txn.handle(), name ? name->c_str() : nullptr, rawValue(flags), &dbi));
        handle_ = dbi;
        return Action::commit;
    });
    open_ = true;
}

Database::~Database()
{
    if (open_)
        mdb_dbi_close(environment_->handle(), handle_);
}

Stats Database::stats()
{
    MDB_stat st;
    std::memset(&st, 0, sizeof st);
    try {
        Transaction(*environment_, nullptr, readFlags, [&](Transaction& txn) {
            mdb_stat(txn.handle(), handle_, &st);
            return Action::commit;
        });
    } catch (const LMDBError&) {
        // Statistics never fail: what was read (or zeros) is the answer.
    }
    return Stats{st.ms_psize,
                 st.ms_depth,
                 static_cast<std::int64_t>(st.ms_branch_pages),
                 static_cast<std::int64_t>(st.ms_leaf_pages),
                 static_cast<std::int64_t>(st.ms_overflow_pages),
                 static_cast<std::int64_t>(st.ms_entries)};
}

std::int64_t Database::count()
{
    return stats().entries;
}

void Database::copyCompact(int destinationFD)
{
    // The copy takes in the whole environment, not just this database, and leaves out its free
    // pages.
    checkLMDB(mdb_env_copyfd2(environment_->handle(), destinationFD, MDB_CP_COMPACT));
}

std::optional<LMDBData> Database::getData(const LMDBData& key)
{
    std::optional<LMDBData> result;
    Transaction(*environment_, nullptr, readFlags, [&](Transaction& txn) {
        MDB_val k = val(key), v{0, nullptr};
        const int rc = mdb_get(txn.handle(), handle_, &k, &v);
        // A missing key is an ordinary answer and gives nothing, whereas a stored empty value
        // gives an empty vector.
        if (rc == 0)
            result = copy(v);
        else if (rc != MDB_NOTFOUND)
            throw LMDBError(rc);
        return Action::commit;
    });
    return result;
}

void Database::putData(const LMDBData& value, const LMDBData& key, PutFlags flags)
{
    int rc = 0;
    Transaction(*environment_, nullptr, writeFlags, [&](Transaction& txn) {
        MDB_val k = val(key), v = val(value);
        // The result is carried out of the callback and checked only after the transaction has
        // ended.
        rc = mdb_put(txn.handle(), handle_, &k, &v, rawValue(flags));
        return Action::commit;
    });
    checkLMDB(rc);
}

void Database::putPairs(const std::vector<std::pair<LMDBData, LMDBData>>& keyValues, PutFlags flags,
                        const std::vector<LMDBData>& deletingKeys)
{
    Transaction(*environment_, nullptr, writeFlags, [&](Transaction& txn) {
        // Deletes run before puts, so a key named in both lists ends up with its new value. A key
        // that is already gone is no error.
        for (const LMDBData& key : deletingKeys) {
            MDB_val k = val(key);
            const int rc = mdb_del(txn.handle(), handle_, &k, nullptr);
            if (rc != MDB_NOTFOUND)
                checkLMDB(rc);
        }
        for (const auto& [key, value] : keyValues) {
            MDB_val k = val(key), v = val(value);
            // Checked inside the callback, unlike in putData, so that a failure leaves before
            // commit is returned and no part of the set is stored.
            checkLMDB(mdb_put(txn.handle(), handle_, &k, &v, rawValue(flags)));
        }
        return Action::commit;
    });
}

void Database::put(const std::vector<ValueGroupKey>& entries, PutFlags flags)
{
    put(entries, {}, flags);
}

void Database::put(const std::vector<ValueGroupKey>& entries,
                   const std::vector<std::pair<std::string, std::string>>& deletingGroupKeys, PutFlags flags)
{
    std::vector<std::pair<LMDBData, LMDBData>> pairs;
    pairs.reserve(entries.size());
    // Group "F" and key "12" become the stored key "F12".
    for (const ValueGroupKey& entry : entries)
        pairs.emplace_back(asData(entry.group + entry.key), entry.value);
    std::vector<LMDBData> deleting;
    deleting.reserve(deletingGroupKeys.size());
    for (const auto& [group, key] : deletingGroupKeys)
        deleting.push_back(asData(group + key));
    putPairs(pairs, flags, deleting);
}

void Database::deleteData(const LMDBData& key)
{
    Transaction(*environment_, nullptr, writeFlags, [&](Transaction& txn) {
        MDB_val k = val(key);
        // The result is not looked at, so deleting an absent key passes quietly.
        mdb_del(txn.handle(), handle_, &k, nullptr);
        return Action::commit;
    });
}

// With del 0 the entries go and the handle stays usable; with 1 the database itself is deleted and
// its handle closed.
void Database::dropData(int del)
{
    int rc = 0;
    Transaction(*environment_, nullptr, writeFlags, [&](Transaction& txn) {
        rc = mdb_drop(txn.handle(), handle_, del);
        return Action::commit;
    });
    checkLMDB(rc);
}

void Database::empty()
{
    dropData(0);
}

void Database::drop()
{
    dropData(1);
    open_ = false; // the handle is closed by the drop
}

std::unique_ptr<Cursor> Database::cursor()
{
    // shared_from_this keeps the database alive as long as the cursor, and requires that a
    // shared_ptr already owns it. The transaction has no callback and stays open until the cursor
    // is destroyed.
    return std::make_unique<Cursor>(shared_from_this(), Transaction(*environment_, nullptr, readFlags));
}

std::unique_ptr<Cursor> Database::makeIterator()
{
    return cursor();
}

std::unique_ptr<KeyPrefixCursor> Database::keyPrefixCursor(const std::string& prefix)
{
    return std::make_unique<KeyPrefixCursor>(prefix, shared_from_this(),
                                             Transaction(*environment_, nullptr, readFlags));
}

// Returns up to batchSize entries with the prefix and moves lastKey on; the caller starts with an
// empty lastKey and repeats until nothing comes back. With keys Wa, Wb, Wc, prefix "W" and batches
// of two, the first call gives Wa and Wb, the second starts at Wb, skips it and gives Wc, and the
// third gives nothing.
std::optional<KeyValueBatch> Database::nextKeyValueBatch(LMDBData& lastKey, const LMDBData& prefix,
                                                         std::size_t batchSize)
{
    Transaction txn(*environment_, nullptr, readFlags);
    KeyValueBatch batch;
    MDB_cursor* cursor = nullptr;
    if (mdb_cursor_open(txn.handle(), handle_, &cursor) == 0) {
        const LMDBData& start = lastKey.empty() ? prefix : lastKey;
        MDB_val k = val(start), v{0, nullptr};
        int rc = mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
        bool firstEntry = true;
        while (rc == 0) {
            // Tested before lastKey moves, so the entry that no longer fits comes first in the
            // next batch.
            if (batch.size() >= batchSize)
                break;
            const auto* keyBytes = static_cast<const std::uint8_t*>(k.mv_data);
            if (firstEntry) {
                firstEntry = false;
                // The range search lands on lastKey itself if it still exists, and that entry was
                // already handled. If it was deleted in between, the search lands on the following
                // key, which must be kept.
                if (k.mv_size == lastKey.size() && std::memcmp(keyBytes, lastKey.data(), k.mv_size) == 0) {
                    rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
                    continue;
                }
            }
            // Keys of a sound file only grow; a damaged file whose keys are out of order would
            // otherwise make the scan revisit them forever.
            const std::span<const std::uint8_t> keySpan(keyBytes, k.mv_size);
            if (!lastKey.empty() &&
                !std::lexicographical_compare(lastKey.begin(), lastKey.end(), keySpan.begin(), keySpan.end()))
                break;
            lastKey.assign(keyBytes, keyBytes + k.mv_size);
            if (k.mv_size >= prefix.size() && std::memcmp(keyBytes, prefix.data(), prefix.size()) == 0) {
                // A key that is not valid UTF-8 is left out, but lastKey has already moved past
                // it, so the scan continues.
                if (std::optional<std::string> text = DataConvertible<std::string>::fromData(keySpan))
                    batch.emplace_back(std::move(*text), copy(v));
            }
            rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
        }
        mdb_cursor_close(cursor);
    }
    // Reached also when the cursor could not be opened, since an open read transaction would keep
    // LMDB from reusing old pages.
    mdb_txn_commit(txn.handle());
    if (batch.empty())
        return std::nullopt;
    return batch;
}

} // namespace tarnivo::lmdb

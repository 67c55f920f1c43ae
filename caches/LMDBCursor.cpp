/*
 * Walks a database from its first key to its last within a read transaction that the cursor takes
 * over and ends on destruction. step moves and copies; the two next methods build on it, one
 * returning whole entries, the other only keys with the prefix.
 */
#include "caches/LMDBCursor.h"

#include "caches/LMDBDatabase.h"

#include <cstring>
#include <lmdb.h>
#include <syslog.h>

namespace tarnivo::lmdb {

Cursor::Cursor(std::shared_ptr<Database> database, Transaction transaction)
    : database_(std::move(database)), transaction_(transaction)
{
    if (mdb_cursor_open(transaction_.handle(), database_->handle(), &handle_) != 0)
        handle_ = nullptr;
}

Cursor::~Cursor()
{
    if (handle_)
        mdb_cursor_close(handle_);
    // The cursor owns its read transaction, also when the cursor itself could not be opened.
    mdb_txn_commit(transaction_.handle());
}

bool Cursor::step(LMDBData& key, LMDBData& value)
{
    if (!handle_)
        return false;
    MDB_val k{0, nullptr}, v{0, nullptr};
    const int rc = mdb_cursor_get(handle_, &k, &v, first_ ? MDB_FIRST : MDB_NEXT);
    first_ = false;
    if (rc != 0)
        return false;
    const auto* kp = static_cast<const std::uint8_t*>(k.mv_data);
    const auto* vp = static_cast<const std::uint8_t*>(v.mv_data);
    // LMDB's pointers are valid only while the transaction lives, so the bytes are copied out.
    key.assign(kp, kp + k.mv_size);
    value.assign(vp, vp + v.mv_size);
    return true;
}

std::optional<std::pair<LMDBData, LMDBData>> Cursor::next()
{
    LMDBData key, value;
    if (!step(key, value))
        return std::nullopt;
    return std::make_pair(std::move(key), std::move(value));
}

KeyPrefixCursor::KeyPrefixCursor(std::string prefix, std::shared_ptr<Database> database,
                                 Transaction transaction)
    : Cursor(std::move(database), transaction), prefix_(std::move(prefix)), prefixData_(asData(prefix_))
{
}

std::optional<std::string> KeyPrefixCursor::next()
{
    LMDBData key, value;
    while (step(key, value)) {
        // The size test keeps std::equal from reading past a shorter key. Other keys are skipped
        // and do not end the walk.
        if (key.size() < prefixData_.size() ||
            !std::equal(prefixData_.begin(), prefixData_.end(), key.begin()))
            continue;
        if (std::optional<std::string> text = DataConvertible<std::string>::fromData(key))
            return text;
        syslog(LOG_WARNING, "KeyPrefixCursor bad key. %zu bytes", key.size());
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tarnivo::lmdb

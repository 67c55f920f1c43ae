/*
 * Begins LMDB transactions and, when given a closure, runs it and commits or aborts by its
 * verdict.
 */
#include "caches/LMDBTransaction.h"

#include "caches/LMDBEnvironment.h"

#include <lmdb.h>

namespace tarnivo::lmdb {

namespace {
// LMDB refuses a write transaction in a read-only environment, so the flag is added whatever the
// caller asked for.
unsigned int effectiveFlags(const Environment& environment, Transaction::Flags flags)
{
    if (contains(environment.flags(), Environment::Flags::readOnly))
        flags = flags | Transaction::Flags::readOnly;
    return rawValue(flags);
}
} // namespace

Transaction::Transaction(Environment& environment, const Transaction* parent, Flags flags)
{
    checkLMDB(mdb_txn_begin(environment.handle(), parent ? parent->handle_ : nullptr,
                            effectiveFlags(environment, flags), &handle_));
}

Transaction::Transaction(Environment& environment, const Transaction* parent, Flags flags,
                         const std::function<Action(Transaction&)>& closure)
    : Transaction(environment, parent, flags)
{
    Action action;
    try {
        action = closure(*this);
    } catch (...) {
        mdb_txn_abort(handle_);
        handle_ = nullptr;
        throw;
    }
    // Cleared before the commit because mdb_txn_commit frees the transaction even when it fails,
    // and handle_ must not keep pointing to it.
    MDB_txn* txn = handle_;
    handle_ = nullptr;
    if (action == Action::commit)
        checkLMDB(mdb_txn_commit(txn));
    else
        mdb_txn_abort(txn);
}

} // namespace tarnivo::lmdb

#pragma once

#include "caches/LMDBError.h"

#include <cstdint>
#include <functional>

typedef struct MDB_txn MDB_txn;

namespace tarnivo::lmdb {

class Environment;

// One LMDB transaction. Read-only whenever its environment is read-only.
class Transaction {
  public:
    enum class Action { abort, commit };
    enum class Flags : std::int32_t { none = 0, readOnly = 0x20000 };

    // Begins, runs the body and ends by its verdict; a throwing body aborts and its error passes on.
    Transaction(Environment& environment, const Transaction* parent, Flags flags,
                const std::function<Action(Transaction&)>& closure);
    // Begins and leaves the end to the owner (cursors and batch scans).
    Transaction(Environment& environment, const Transaction* parent, Flags flags);

    MDB_txn* handle() const { return handle_; }

  private:
    MDB_txn* handle_ = nullptr;
};

} // namespace tarnivo::lmdb

namespace tarnivo {
template <> struct IsLMDBOptionSet<lmdb::Transaction::Flags> : std::true_type {
};
} // namespace tarnivo

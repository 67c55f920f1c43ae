#pragma once

#include "caches/DataConvertible.h"
#include "caches/LMDBTransaction.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

typedef struct MDB_cursor MDB_cursor;

namespace tarnivo::lmdb {

class Database;

// Walks a whole database in key order. Owns its read transaction, which ends when it is released.
class Cursor {
  public:
    Cursor(std::shared_ptr<Database> database, Transaction transaction);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    std::optional<std::pair<LMDBData, LMDBData>> next();

  protected:
    // Steps once (first entry the first time); false at the end.
    bool step(LMDBData& key, LMDBData& value);

    MDB_cursor* handle_ = nullptr;
    std::shared_ptr<Database> database_;
    Transaction transaction_;
    bool first_ = true;
};

// Yields the keys that begin with a prefix. The prefix filters; it does not position the walk.
class KeyPrefixCursor : private Cursor {
  public:
    KeyPrefixCursor(std::string prefix, std::shared_ptr<Database> database, Transaction transaction);

    std::optional<std::string> next();

  private:
    std::string prefix_;
    LMDBData prefixData_;
};

} // namespace tarnivo::lmdb

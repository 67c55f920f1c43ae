#pragma once

#include "caches/CacheFileMode.h"

#include <string>

struct sqlite3;

namespace tarnivo {

// The outcome of openSQLiteConnection: a handle, or the engine's result code and message.
struct SQLiteConnection {
    sqlite3* handle = nullptr;
    int resultCode = 0;
    std::string errorMessage;
};

// Opens one connection with defensive mode on and trusted_schema off, since files may come from
// elsewhere (shared copies). With SQLITE_OPEN_CREATE a file that does not exist yet is made first
// with `mode` (execute bits dropped); SQLite's journals follow the file's mode.
SQLiteConnection openSQLiteConnection(const std::string& name, int flags, mode_t mode = defaultCacheFileMode);

} // namespace tarnivo

/*
 * Creates a missing database file with the requested permissions, opens it through SQLite and
 * applies the protective settings, or hands back a null handle with the reason.
 */
#include "caches/SQLiteConnection.h"

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace tarnivo {

SQLiteConnection openSQLiteConnection(const std::string& name, int flags, mode_t mode)
{
    const bool isFile = (flags & SQLITE_OPEN_URI) == 0 && (flags & SQLITE_OPEN_MEMORY) == 0 &&
                        !name.empty() && name != ":memory:";
    if (isFile && (flags & SQLITE_OPEN_CREATE)) {
        // An empty file is an empty database; made here, it gets our mode instead of SQLite's 0644.
        const int fd =
            ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, cacheFileMode(mode));
        // O_EXCL makes the call fail for a file that already exists, which leaves its content and
        // mode alone; sqlite3_open_v2 then reports any real problem.
        if (fd >= 0)
            ::close(fd);
    }
    SQLiteConnection connection;
    connection.resultCode = sqlite3_open_v2(name.c_str(), &connection.handle, flags, nullptr);
    if (connection.resultCode != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. Its message is copied before
        // the close, which frees it.
        const char* message = connection.handle ? sqlite3_errmsg(connection.handle) : nullptr;
        connection.errorMessage = message ? message : sqlite3_errstr(connection.resultCode);
        sqlite3_close_v2(connection.handle);
        connection.handle = nullptr;
        return connection;
    }
    sqlite3_db_config(connection.handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(connection.handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return connection;
}

} // namespace tarnivo

/*
 * Keeps a content index in one SQLite file: item rows in fsitem, the words of each item in the
 * full-text table under the same id, and single values in meta. The constructor checks and opens
 * the file, and configure() brings the schema up to date and prepares the statements that the
 * methods share until close(). Changes to the words also write a new stamp, by which words() knows
 * whether a vocabulary kept in memory still fits the file. Calls nest while lock_ is held
 * (deleteSubtree() reaches setMeta(), which locks again), so lock_ has to be one its holder can
 * take twice. Writers call useWAL() before they open a transaction.
 */
#include "caches/ContentIndexDB.h"

#include "caches/SQLiteConnection.h"
#include "core/LogFunc.h"
#include "core/StringUtils.h"

#include <algorithm>
#include <array>
#include <list>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {

namespace {

// In WAL mode NORMAL syncs at checkpoints rather than at each commit: a power cut may lose the
// last commits but leaves the file consistent.
const char* const pragmaText = "PRAGMA synchronous = NORMAL;\n"
                               "PRAGMA foreign_keys = OFF;";

// The index goes with its table. content_fts_vocab can stay: it holds no rows of its own and finds
// content_fts by name.
const char* const dropText = "DROP TABLE IF EXISTS fsitem;\n"
                             "DROP TABLE IF EXISTS content_fts;\n"
                             "DROP TABLE IF EXISTS meta;";

// IF NOT EXISTS leaves an existing table as it is, so a change here reaches old files only
// together with a new schemaVersion. The unique index allows one item per parent and name, and its
// first column also serves the lookup of a parent's children. With detail = column the full-text
// table stores no word positions, so it cannot answer phrase queries.
const char* const schemaText =
    "CREATE TABLE IF NOT EXISTS fsitem (id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, "
    "type INTEGER NOT NULL, ctime INTEGER NOT NULL, mtime INTEGER NOT NULL, size INTEGER NOT NULL DEFAULT "
    "-1);\n"
    "CREATE UNIQUE INDEX IF NOT EXISTS fsitem_lookup ON fsitem(parent, name);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS content_fts USING fts5(words, tokenize = 'unicode61 "
    "remove_diacritics 2', "
    "detail = column);\n"
    "CREATE VIRTUAL TABLE IF NOT EXISTS content_fts_vocab USING fts5vocab(content_fts, 'row');\n"
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;";

// Only a clash of ids turns into an update. A different id with the same parent and name still
// breaks the unique index, and the statement fails.
const char* const upsertText = "INSERT INTO fsitem (id, parent, name, type, ctime, mtime, size)\n"
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)\n"
                               "ON CONFLICT(id) DO UPDATE SET\n"
                               "parent = excluded.parent, name = excluded.name, type = excluded.type,\n"
                               "ctime = excluded.ctime, mtime = excluded.mtime, size = excluded.size;";
const char* const selectText = "SELECT id, parent, name, type, ctime, mtime, size FROM fsitem WHERE id = ?1;";
const char* const childrenText =
    "SELECT id, parent, name, type, ctime, mtime, size FROM fsitem WHERE parent = ?1;";
const char* const deleteText = "DELETE FROM fsitem WHERE id = ?1;";
// MAX over an empty table is NULL; COALESCE makes it 0, so the first id handed out is 1.
const char* const maxIDText = "SELECT COALESCE(MAX(id), 0) FROM fsitem;";
const char* const ftsDeleteText = "DELETE FROM content_fts WHERE rowid = ?1;";
const char* const ftsRowText = "SELECT rowid FROM content_fts WHERE rowid = ?1;";
const char* const metaGetText = "SELECT value FROM meta WHERE key = ?1;";
const char* const metaSetText = "INSERT INTO meta (key, value) VALUES (?1, ?2)\n"
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value;";
const char* const countText = "SELECT count(*) FROM fsitem;";
// The meta row that ties a vocabulary in memory to the state of the words in the file.
const std::string vocabularyStampKey = "vocabularyStamp";

const char* const iterateText = "SELECT id, parent, name, type, ctime, mtime, size FROM fsitem;";
const char* const wordInsertText = "INSERT INTO content_fts(rowid, words) VALUES (?1, ?2);";
const char* const matchText = "SELECT rowid FROM content_fts WHERE content_fts MATCH ?1;";
const char* const allWordsText = "SELECT term FROM content_fts_vocab;";
const char* const likeWordsText = "SELECT term FROM content_fts_vocab WHERE term LIKE ?1 ESCAPE '\\';";

// The zero byte at the end belongs to the header, so it is compared with memcmp over all 16 bytes.
const unsigned char sqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                        'o', 'r', 'm', 'a', 't', ' ', '3', 0};

// Shortens a statement for an error message: runs of white space become one space, those at either
// end vanish, and at most 120 bytes remain. "\n a \n b " becomes "a b".
std::string collapsed(const std::string& text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = true;
            continue;
        }
        // Written only once another character follows, which is what drops leading and trailing
        // space.
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out.substr(0, 120);
}

// Finalizes a per-call statement on every way out.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // Finalizing null does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(stmt); }
};

// Resets a kept statement and clears its bindings on every way out.
struct Reset {
    sqlite3_stmt* stmt;
    // A statement left unreset after a row keeps its read transaction open, and SQLite refuses new
    // bindings on it.
    ~Reset()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// Vocabularies of cache files read by any connection of this process, the most recently used
// first, within a memory budget; each is used only while its file holds the stamp it was read with.
class KeptVocabularies {
  public:
    // Returns null when the file is unknown or was kept under another stamp. The shared pointer
    // keeps the text alive for the caller even if the entry is dropped meanwhile.
    std::shared_ptr<const std::string> find(const std::string& file, const std::string& stamp)
    {
        std::lock_guard guard(lock_);
        const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.file == file && e.stamp == stamp; });
        if (entry == entries_.end())
            return nullptr;
        // splice moves the node itself, so `entry` stays valid for the next line.
        entries_.splice(entries_.begin(), entries_, entry);
        return entry->vocabulary;
    }

    // Replaces whatever was kept for this file, so a file has at most one entry. A vocabulary
    // larger than the whole budget is not kept, and the file's old entry goes all the same.
    void keep(const std::string& file, const std::string& stamp, std::shared_ptr<const std::string> vocabulary)
    {
        std::lock_guard guard(lock_);
        entries_.remove_if([&](const Entry& e) { return e.file == file; });
        if (vocabulary->size() > budget)
            return;
        entries_.push_front({file, stamp, std::move(vocabulary)});
        // Walks from the most to the least recently used. With 30, 30 and 10 MiB the sums are 30,
        // 60 and 70, so the third is dropped. The sum never shrinks, so everything behind the
        // first dropped entry goes too; the new front entry fits by the check above.
        std::size_t used = 0;
        for (auto entry = entries_.begin(); entry != entries_.end();) {
            used += entry->vocabulary->size();
            entry = used > budget ? entries_.erase(entry) : std::next(entry);
        }
    }

  private:
    // 64 MiB, counting the vocabulary texts only, not the file names and stamps.
    static constexpr std::size_t budget = 64 << 20;
    struct Entry {
        std::string file;
        std::string stamp;
        std::shared_ptr<const std::string> vocabulary;
    };
    std::mutex lock_;
    std::list<Entry> entries_;
};

// One instance for the process, made at the first call, so that connections to the same file share
// what was read.
KeptVocabularies& keptVocabularies()
{
    static KeptVocabularies vocabularies;
    return vocabularies;
}

// Item ids are 32 bits wide in memory but 64 in SQLite. Without this check a stored 4294967296
// would be cast to 0 and pass for another item.
bool validID(sqlite3_int64 v)
{
    return v >= 0 && v <= UINT32_MAX;
}

// A file whose header promises more pages than it holds was cut short; SQLite would only notice
// when a missing page is touched. Only trusted while no write-ahead log holds newer pages.
std::optional<std::string> truncation(const std::filesystem::path& url)
{
    std::error_code ec;
    if (std::filesystem::exists(url.string() + "-wal", ec))
        return std::nullopt;
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    // No verdict here: the caller's own open of the file meets the same obstacle and reports it.
    if (fd < 0)
        return std::nullopt;
    unsigned char h[100];
    const ssize_t n = pread(fd, h, sizeof h, 0);
    struct stat st;
    const bool statted = fstat(fd, &st) == 0;
    ::close(fd);
    // A new, empty file ends here too: it is not cut short, merely not yet a database.
    if (n != static_cast<ssize_t>(sizeof h) || !statted || std::memcmp(h, sqliteHeader, 16) != 0)
        return std::nullopt;
    // The numbers in the header are big-endian whatever the machine.
    auto be32 = [&](int at) {
        return (std::uint32_t(h[at]) << 24) | (std::uint32_t(h[at + 1]) << 16) |
               (std::uint32_t(h[at + 2]) << 8) | h[at + 3];
    };
    // The page size has two bytes, where 65536 does not fit; the file format writes it as 1. Bytes
    // 0x10 0x00 give 4096.
    std::uint64_t pageSize = (std::uint32_t(h[16]) << 8) | h[17];
    if (pageSize == 1)
        pageSize = 65536;
    // The page count at 28 holds only if the change counter at 24 equals the number at 92, which
    // is written along with the count. A writer that did not keep the count up leaves them
    // different, and then nothing can be concluded.
    const std::uint32_t pages = be32(28);
    if (pages == 0 || be32(24) != be32(92))
        return std::nullopt;
    // Ten pages of 4096 bytes need 40960, so a file of 36864 is reported. The product is taken in
    // 64 bits because large files exceed 32.
    if (static_cast<std::uint64_t>(st.st_size) < pageSize * pages)
        return "the cache file is truncated (" + std::to_string(st.st_size) + " bytes of " +
               std::to_string(pageSize * pages) + ")";
    return std::nullopt;
}

} // namespace

// what() carries the prefix for the kind of error, while message_ keeps the bare text.
ContentIndexDB::IndexError::IndexError(Kind kind, const std::string& message)
    : std::runtime_error(
          (kind == Kind::open ? "ContentIndex DB open failed: " : "ContentIndex DB SQL failed: ") + message),
      kind_(kind), message_(message)
{
}

// Either leaves a configured connection or throws IndexError for what SQLite refuses. The values
// noted on the way let close() tell whether this connection changed anything.
ContentIndexDB::ContentIndexDB(const std::filesystem::path& url, mode_t mode)
    : dbURL_(url), stamps_(std::random_device{}())
{
    std::filesystem::create_directories(url.parent_path().empty() ? "." : url.parent_path());
    // Taken before SQLite touches the file, since configure() may already write to it.
    std::optional<struct timespec> dateAtOpen;
    struct stat st;
    if (::stat(url.c_str(), &st) == 0)
        dateAtOpen = st.st_mtim;
    if (const std::optional<std::string> why = truncation(url))
        throw IndexError(IndexError::Kind::open, *why);

    SQLiteConnection connection = openSQLiteConnection(
        url.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, mode);
    if (!connection.handle)
        throw IndexError(IndexError::Kind::open, connection.errorMessage + " (SQLite code " +
                                                     std::to_string(connection.resultCode) + ")");
    db_ = connection.handle;

    // SQLite raises schema_version with each change of the schema, so comparing it before and
    // after configure() shows whether the tables were just made or remade.
    const int schemaBefore = readPragmaInt("PRAGMA schema_version;", -1);
    try {
        configure();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection has to be
        // closed here.
        close();
        throw;
    }
    schemaVersionAtOpen_ = readPragmaInt("PRAGMA schema_version;", -1);
    // If configure() altered the schema, no date is noted and close() leaves the file's new one.
    if (schemaVersionAtOpen_ == schemaBefore)
        modificationDateAtOpen_ = dateAtOpen;
    // Counted from here, so the rows configure() itself touched do not pass for changes.
    totalChangesAtOpen_ = sqlite3_total_changes(db_);
}

ContentIndexDB::~ContentIndexDB()
{
    // close() logs a failed commit instead of throwing it, which a destructor must not do.
    close();
}

std::string ContentIndexDB::errorText()
{
    if (!db_)
        return "unknown";
    return std::string(sqlite3_errmsg(db_)) + " (SQLite code " +
           std::to_string(sqlite3_extended_errcode(db_)) + ")";
}

// Throws in every case and does not return. The text comes from the connection's latest error, not
// from the code passed in, so it must be called before anything else uses db_.
void ContentIndexDB::fail(int, const std::string& statement)
{
    std::string message = errorText();
    if (!statement.empty())
        message += " in: " + collapsed(statement);
    throw IndexError(IndexError::Kind::sql, message);
}

// Runs one or more statements in order and stops at the first that fails; those before it stay in
// effect unless a transaction undoes them.
void ContentIndexDB::exec(const std::string& sql)
{
    if (!db_)
        fail(SQLITE_MISUSE, sql);
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

// Gives the fallback when the connection is closed, the statement fails or it yields no row, so
// callers choose a value that suits their comparison.
int ContentIndexDB::readPragmaInt(const char* sql, int fallback)
{
    Statement s;
    if (!db_ || sqlite3_prepare_v2(db_, sql, -1, &s.stmt, nullptr) != SQLITE_OK)
        return fallback;
    if (sqlite3_step(s.stmt) != SQLITE_ROW)
        return fallback;
    return sqlite3_column_int(s.stmt, 0);
}

void ContentIndexDB::configure()
{
    // Comes before the writes below, so that they wait up to five seconds for another connection's
    // lock instead of failing at once.
    exec("PRAGMA busy_timeout = 5000;");
    const int userVersion = readPragmaInt("PRAGMA user_version;", 0);
    // A current file stays in its journal mode until its first change: most opens only read, and
    // each switch costs several syncs.
    const bool current = userVersion == schemaVersion;
    if (!current)
        useWAL();
    exec(pragmaText);
    // Setting the mode writes the file's header even when it already holds it: a commit with its
    // syncs at every open.
    if (readPragmaInt("PRAGMA auto_vacuum;", 0) != 2)
        exec("PRAGMA auto_vacuum = INCREMENTAL;");
    // Version 0 is a file never configured, and there is nothing to drop. Any other version but
    // the current one, older or newer, loses its tables and starts empty.
    const bool dropped = userVersion != 0 && !current;
    if (dropped)
        exec(dropText);
    exec(schemaText);
    // Prepared after the schema, because preparing needs the tables to exist. A statement added
    // here also belongs in finalizeStatements(): one left over keeps sqlite3_close() from closing
    // the connection.
    const std::array<std::pair<sqlite3_stmt**, const char*>, 11> statements = {{
        {&fsitemUpsertStmt_, upsertText},
        {&fsitemSelectStmt_, selectText},
        {&fsitemChildrenStmt_, childrenText},
        {&fsitemDeleteStmt_, deleteText},
        {&fsitemMaxIDStmt_, maxIDText},
        {&ftsDeleteStmt_, ftsDeleteText},
        {&ftsRowStmt_, ftsRowText},
        {&ftsInsertStmt_, wordInsertText},
        {&metaGetStmt_, metaGetText},
        {&metaSetStmt_, metaSetText},
        {&fsitemCountStmt_, countText},
    }};
    for (const auto& [field, sql] : statements) {
        const int rc = sqlite3_prepare_v2(db_, sql, -1, field, nullptr);
        if (rc != SQLITE_OK)
            fail(rc);
    }
    // Written after the tables are in place: if the program stops earlier, the old number remains
    // and the next open does the work again.
    if (!current)
        exec("PRAGMA user_version = " + std::to_string(schemaVersion) + ";");
    // Switching to WAL first makes a new file skip the incremental auto-vacuum request, which then
    // waits for a vacuum; without it free pages would never be returned.
    const bool pendingAutoVacuum = userVersion == 0 && readPragmaInt("PRAGMA auto_vacuum;", 2) != 2;
    // VACUUM rewrites the file, which gives back the dropped tables' pages and puts a waiting
    // auto-vacuum mode into effect.
    if (dropped || pendingAutoVacuum)
        exec("VACUUM;");
}

// Called by each method that writes, before its first change. Once wal_ is set, further calls cost
// nothing.
void ContentIndexDB::useWAL()
{
    // The journal mode cannot change inside a transaction; the next change outside one switches.
    if (wal_ || !db_ || !sqlite3_get_autocommit(db_))
        return;
    exec("PRAGMA journal_mode = WAL;");
    wal_ = true;
}

// Fields are set to null because the methods test them to learn whether the database is usable.
// Null ones are harmless here, so a configure() that failed halfway can be cleaned up too.
void ContentIndexDB::finalizeStatements()
{
    for (sqlite3_stmt** field :
         {&fsitemUpsertStmt_, &fsitemSelectStmt_, &fsitemChildrenStmt_, &fsitemDeleteStmt_, &fsitemMaxIDStmt_,
          &ftsDeleteStmt_, &ftsRowStmt_, &ftsInsertStmt_, &metaGetStmt_, &metaSetStmt_, &fsitemCountStmt_}) {
        sqlite3_finalize(*field);
        *field = nullptr;
    }
}

// Commits an open batch, leaves WAL if possible, closes the connection and, if nothing was
// changed, puts back the file's old modification date. A second call finds db_ null and returns.
void ContentIndexDB::close()
{
    std::lock_guard guard(lock_);
    if (!db_)
        return;
    try {
        endBatch();
    } catch (const IndexError& error) {
        LogFunc(std::string(error.what()) + "; the last changes are lost");
    }
    // Decided while the connection is open, since both counters come from it. The first covers
    // changed rows, the second changed tables.
    std::optional<struct timespec> restore;
    if (sqlite3_total_changes(db_) == totalChangesAtOpen_ &&
        readPragmaInt("PRAGMA schema_version;", -1) == schemaVersionAtOpen_)
        restore = modificationDateAtOpen_;
    // Must precede both the mode switch and sqlite3_close(), which refuses while statements
    // remain.
    finalizeStatements();
    // Leaving WAL needs the only connection; while another one (another process) still uses the file,
    // its "-wal" and "-shm" are live and must stay. A connection that never was in WAL leaves them be.
    auto journalMode = [this](const char* sql) {
        Statement journal;
        const unsigned char* mode = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &journal.stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(journal.stmt) == SQLITE_ROW)
            mode = sqlite3_column_text(journal.stmt, 0);
        // The text belongs to the statement, so it is copied before `journal` is finalized on
        // leaving.
        return std::string(mode ? reinterpret_cast<const char*>(mode) : "");
    };
    const bool onlyConnection = journalMode("PRAGMA journal_mode;") == "wal" &&
                                journalMode("PRAGMA journal_mode=DELETE;") == "delete";
    sqlite3_close(db_);
    db_ = nullptr;
    if (onlyConnection) {
        std::error_code ignored;
        std::filesystem::remove(dbURL_.string() + "-wal", ignored);
        std::filesystem::remove(dbURL_.string() + "-shm", ignored);
    }
    if (restore) {
        // Done after closing, which may itself write to the file. UTIME_OMIT leaves the access
        // time as it is.
        const struct timespec times[2] = {{0, UTIME_OMIT}, *restore};
        utimensat(AT_FDCWD, dbURL_.c_str(), times, 0);
    }
}

// Relies on the column order id, parent, name, type, ctime, mtime, size, which the item queries
// share. Returns false for an id or parent outside 32 bits, and the callers then skip the row.
bool ContentIndexDB::rowFromStatement(sqlite3_stmt* stmt, ContentIndexFSItem& row)
{
    const sqlite3_int64 id = sqlite3_column_int64(stmt, 0), parent = sqlite3_column_int64(stmt, 1);
    if (!validID(id) || !validID(parent))
        return false;
    row.fsid = static_cast<std::uint32_t>(id);
    row.parentID = static_cast<std::uint32_t>(parent);
    const unsigned char* name = sqlite3_column_text(stmt, 2);
    // The byte count is passed along so that a name with a zero byte inside is not cut there.
    row.name = name ? std::string(reinterpret_cast<const char*>(name), sqlite3_column_bytes(stmt, 2))
                    : std::string();
    row.type = sqlite3_column_int64(stmt, 3) == 0 ? ContentIndexFSItem::Types::directory
                                                  : ContentIndexFSItem::Types::file;
    // Keeps the low 32 bits and reads them as signed, so both -1 and 4294967295 come back as -1.
    row.creationDate = static_cast<std::int32_t>(static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 4)));
    row.modificationDate =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(sqlite3_column_int64(stmt, 5)));
    row.size = sqlite3_column_int64(stmt, 6);
    return true;
}

// Adds the item or overwrites the one with the same id. The words are untouched, so the vocabulary
// keeps its stamp.
void ContentIndexDB::upsertFSItem(const ContentIndexFSItem& row)
{
    std::lock_guard guard(lock_);
    if (!fsitemUpsertStmt_)
        throw IndexError(IndexError::Kind::sql, "fsitem upsert unavailable");
    useWAL();
    Reset reset{fsitemUpsertStmt_};
    sqlite3_bind_int64(fsitemUpsertStmt_, 1, row.fsid);
    sqlite3_bind_int64(fsitemUpsertStmt_, 2, row.parentID);
    // SQLITE_TRANSIENT has SQLite copy the bytes, so the binding does not depend on the lifetime
    // of `row`.
    sqlite3_bind_text(fsitemUpsertStmt_, 3, row.name.data(), static_cast<int>(row.name.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(fsitemUpsertStmt_, 4, static_cast<std::int32_t>(row.type));
    sqlite3_bind_int64(fsitemUpsertStmt_, 5, row.creationDate);
    sqlite3_bind_int64(fsitemUpsertStmt_, 6, row.modificationDate);
    sqlite3_bind_int64(fsitemUpsertStmt_, 7, row.size);
    const int rc = sqlite3_step(fsitemUpsertStmt_);
    if (rc != SQLITE_DONE)
        fail(rc, upsertText);
}

// Returns nothing for an unknown id, and likewise for a closed database, a failed read or a row
// with invalid ids; children() throws on the first two of those failures instead.
std::optional<ContentIndexFSItem> ContentIndexDB::fsItem(std::uint32_t id)
{
    std::lock_guard guard(lock_);
    if (!fsitemSelectStmt_)
        return std::nullopt;
    Reset reset{fsitemSelectStmt_};
    sqlite3_bind_int64(fsitemSelectStmt_, 1, id);
    ContentIndexFSItem row;
    if (sqlite3_step(fsitemSelectStmt_) != SQLITE_ROW || !rowFromStatement(fsitemSelectStmt_, row))
        return std::nullopt;
    return row;
}

// Direct children only, in no promised order; an unknown parent gives an empty list.
std::vector<ContentIndexFSItem> ContentIndexDB::children(std::uint32_t ofParent)
{
    std::lock_guard guard(lock_);
    if (!fsitemChildrenStmt_)
        throw IndexError(IndexError::Kind::sql, "children query unavailable");
    Reset reset{fsitemChildrenStmt_};
    sqlite3_bind_int64(fsitemChildrenStmt_, 1, ofParent);
    std::vector<ContentIndexFSItem> rows;
    int rc;
    while ((rc = sqlite3_step(fsitemChildrenStmt_)) == SQLITE_ROW) {
        ContentIndexFSItem row;
        if (rowFromStatement(fsitemChildrenStmt_, row))
            rows.push_back(std::move(row));
    }
    // The loop ends on an error as well as after the last row; without this check a partial list
    // would look complete.
    if (rc != SQLITE_DONE)
        fail(rc);
    return rows;
}

// The lock is held for the whole walk, so other threads wait until the visitor has seen the last
// item. An exception from the visitor ends the walk, and the statement is still finalized.
void ContentIndexDB::iterateFSItems(const std::function<void(const ContentIndexFSItem&)>& visitor)
{
    std::lock_guard guard(lock_);
    Statement s;
    int rc = db_ ? sqlite3_prepare_v2(db_, iterateText, -1, &s.stmt, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK)
        fail(rc);
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        ContentIndexFSItem row;
        if (rowFromStatement(s.stmt, row))
            visitor(row);
    }
    if (rc != SQLITE_DONE)
        fail(rc);
}

// Removes an item, everything below it and their words. The given id is part of the set even
// without a row of its own, so leftover words under it go too.
void ContentIndexDB::deleteSubtree(std::uint32_t id)
{
    std::lock_guard guard(lock_);
    useWAL();
    // UNION, not UNION ALL: each id enters once, so parent links that loop (a damaged file) end.
    const std::string sub = "WITH RECURSIVE sub(id) AS (SELECT " + std::to_string(id) +
                            " UNION SELECT f.id FROM fsitem f JOIN sub ON f.parent = sub.id)";
    atomically([&] {
        stampVocabulary();
        // Words first: the walk follows the parent links in fsitem, and once those rows were gone
        // it would find nothing but the starting id.
        exec(sub + "\nDELETE FROM content_fts WHERE rowid IN (SELECT id FROM sub);");
        exec(sub + " DELETE FROM fsitem WHERE id IN (SELECT id FROM sub);");
    });
}

// Runs the body so that its changes take effect together or not at all. An exception undoes them
// and is passed on. Callers hold lock_, since db_ is used directly.
void ContentIndexDB::atomically(const std::function<void()>& body)
{
    // A savepoint nests inside a transaction the caller may hold.
    exec("SAVEPOINT change;");
    try {
        body();
    } catch (...) {
        // ROLLBACK TO undoes the changes but keeps the savepoint open, hence the RELEASE. A
        // failure here is ignored so that the first error is the one reported.
        sqlite3_exec(db_, "ROLLBACK TO change; RELEASE change;", nullptr, nullptr, nullptr);
        throw;
    }
    exec("RELEASE change;");
}

// Belongs in the same transaction as the change of words: a rollback then restores the old stamp
// too, and a reader cannot see new words under it.
void ContentIndexDB::stampVocabulary()
{
    setMeta(vocabularyStampKey, std::to_string(stamps_()));
}

// One above the highest id in use: 41 gives 42. Nothing is reserved, so two calls without an
// insert between them give the same id, and the highest id is handed out again once its item is
// deleted.
std::uint32_t ContentIndexDB::nextFSItemID()
{
    std::lock_guard guard(lock_);
    if (!fsitemMaxIDStmt_)
        throw IndexError(IndexError::Kind::sql, "max id query unavailable");
    Reset reset{fsitemMaxIDStmt_};
    const int rc = sqlite3_step(fsitemMaxIDStmt_);
    if (rc != SQLITE_ROW)
        fail(rc);
    const sqlite3_int64 maxID = std::max<sqlite3_int64>(sqlite3_column_int64(fsitemMaxIDStmt_, 0), 0);
    // At 4294967295 the sum would no longer fit and would wrap to 0.
    if (maxID >= UINT32_MAX)
        throw IndexError(IndexError::Kind::sql, "no item ids are left in this cache file");
    return static_cast<std::uint32_t>(maxID + 1);
}

// Replaces the words stored for an item. An empty map removes its row, so a row in the full-text
// table means the item has words.
void ContentIndexDB::indexDocument(std::uint32_t id, const std::unordered_map<std::string, std::size_t>& words)
{
    std::lock_guard guard(lock_);
    // Only the keys are stored: a document's row lists each of its words once.
    std::size_t reserve = 0;
    for (const auto& [word, count] : words)
        reserve += word.size() + 1;
    std::string text;
    text.reserve(reserve);
    // The map's order is arbitrary, which does no harm because the table keeps no positions.
    for (const auto& [word, count] : words) {
        if (!text.empty())
            text += ' ';
        text += word;
    }
    if (!ftsDeleteStmt_ || !ftsInsertStmt_ || !ftsRowStmt_)
        fail(SQLITE_MISUSE, ftsDeleteText);
    // Has to come before the savepoint, as the journal mode cannot be switched once a transaction
    // is open.
    useWAL();
    // Accepts both outcomes of success and tells whether there was a row, so the lookup and the
    // writes can share it.
    auto step = [this](sqlite3_stmt* stmt, const char* sql) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(rc, sql);
        return rc == SQLITE_ROW;
    };
    auto insert = [&] {
        if (text.empty())
            return;
        Reset reset{ftsInsertStmt_};
        sqlite3_bind_int64(ftsInsertStmt_, 1, id);
        sqlite3_bind_text(ftsInsertStmt_, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        step(ftsInsertStmt_, "");
    };
    bool replacing = false;
    {
        // The block ends the lookup, resetting its statement, before any change begins.
        Reset reset{ftsRowStmt_};
        sqlite3_bind_int64(ftsRowStmt_, 1, id);
        replacing = step(ftsRowStmt_, "");
    }
    // Nothing stored and nothing to store: returning without a new stamp keeps the vocabularies in
    // memory valid.
    if (!replacing && text.empty())
        return;
    auto change = [&] {
        stampVocabulary();
        // The old row must go first, since the new one takes the same rowid.
        if (replacing) {
            Reset reset{ftsDeleteStmt_};
            sqlite3_bind_int64(ftsDeleteStmt_, 1, id);
            step(ftsDeleteStmt_, ftsDeleteText);
        }
        insert();
    };
    // The stamp and the words change together, and so do an old row and its replacement. A batch
    // already holds a new document's two writes, and a savepoint in it would make the full-text
    // table write out its pending words at once, one segment per document.
    if (batch_ && !replacing && !sqlite3_get_autocommit(db_))
        change();
    else
        atomically(change);
}

// The expression is in FTS5 query syntax. A malformed one makes the query fail and throws, rather
// than returning no matches.
std::vector<std::uint32_t> ContentIndexDB::matchIDsOnly(const std::string& expression)
{
    std::lock_guard guard(lock_);
    Statement s;
    int rc = db_ ? sqlite3_prepare_v2(db_, matchText, -1, &s.stmt, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK)
        fail(rc);
    sqlite3_bind_text(s.stmt, 1, expression.data(), static_cast<int>(expression.size()), SQLITE_TRANSIENT);
    std::vector<std::uint32_t> ids;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(s.stmt, 0);
        if (validID(id))
            ids.push_back(static_cast<std::uint32_t>(id));
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    return ids;
}

namespace {
// `fail` has to throw: after it returned, the code would go on with a statement that was not
// prepared or pass off a partial list as complete. Without a pattern nothing is bound.
std::vector<std::string> terms(sqlite3* db, const char* sql, const std::optional<std::string>& pattern,
                               const std::function<void(int)>& fail)
{
    Statement s;
    int rc = db ? sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK)
        fail(rc);
    if (pattern)
        sqlite3_bind_text(s.stmt, 1, pattern->data(), static_cast<int>(pattern->size()), SQLITE_TRANSIENT);
    std::vector<std::string> out;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(s.stmt, 0);
        if (t)
            out.emplace_back(reinterpret_cast<const char*>(t), sqlite3_column_bytes(s.stmt, 0));
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    return out;
}
} // namespace

// Reads the terms from the file at each call, past the vocabularies kept in memory.
std::vector<std::string> ContentIndexDB::allWords()
{
    std::lock_guard guard(lock_);
    return terms(db_, allWordsText, std::nullopt, [this](int rc) { fail(rc); });
}

// Returns all terms, each followed by a line break, from memory when the file's stamp matches and
// from the file otherwise.
std::shared_ptr<const std::string> ContentIndexDB::stampAndVocabulary()
{
    // Stamp and terms must come from one transaction, or a change by another connection between
    // the two reads would file the terms under the wrong stamp. If a transaction is already open
    // it serves, since BEGIN would fail inside it.
    const bool ownSnapshot = db_ && sqlite3_get_autocommit(db_);
    if (ownSnapshot)
        exec("BEGIN;");
    // Ends the read transaction on each return and on an exception; with nothing written, the
    // commit only releases it.
    struct EndSnapshot {
        sqlite3* db;
        ~EndSnapshot()
        {
            if (db)
                sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        }
    } ending{ownSnapshot ? db_ : nullptr};
    std::optional<std::string> stamp = meta(vocabularyStampKey);
    if (stamp)
        if (auto kept = keptVocabularies().find(dbURL_.string(), *stamp))
            return kept;
    auto vocabulary = std::make_shared<std::string>();
    for (const std::string& term : terms(db_, allWordsText, std::nullopt, [this](int rc) { fail(rc); }))
        vocabulary->append(term).push_back('\n');
    // Without a stamp there is no way to tell later whether the terms are still current, so they
    // are not kept.
    if (stamp)
        keptVocabularies().keep(dbURL_.string(), *stamp, vocabulary);
    return vocabulary;
}

// Finds the terms that contain the fragment anywhere, by searching the joined text rather than
// querying SQLite. An empty fragment matches each term.
std::vector<std::string> ContentIndexDB::words(const std::string& containing)
{
    std::lock_guard guard(lock_);
    // Terms never hold a separator such as a line break, and the full-text table folds ASCII letters.
    if (containing.find('\n') != std::string::npos)
        return {};
    std::string fragment = containing;
    for (char& c : fragment)
        c = asciiLowered(c);
    const std::shared_ptr<const std::string> vocabulary = stampAndVocabulary();
    std::vector<std::string> found;
    // One line per term.
    const std::string_view all = *vocabulary;
    // In "cat\nconcat\ndog\n" the fragment "cat" is found at 0, giving "cat", and then at 7, where
    // the break at 3 makes the line start at 4 and gives "concat". The size check ends the loop
    // for an empty fragment, which would still be found at the very end.
    for (std::size_t at = 0; at < all.size() && (at = all.find(fragment, at)) != std::string_view::npos;) {
        // At 0 there is no earlier break, and at - 1 would wrap around.
        const std::size_t previous = at == 0 ? std::string_view::npos : all.rfind('\n', at - 1);
        const std::size_t start = previous == std::string_view::npos ? 0 : previous + 1;
        const std::size_t end = all.find('\n', at);
        found.emplace_back(all.substr(start, end - start));
        // Going on at the next line lists a term once even if it holds the fragment twice, as
        // "banana" does "an".
        at = end + 1;
    }
    return found;
}

// No value means the key is absent; an empty string means it is stored with an empty value.
std::optional<std::string> ContentIndexDB::meta(const std::string& key)
{
    std::lock_guard guard(lock_);
    if (!metaGetStmt_)
        throw IndexError(IndexError::Kind::sql, "meta get unavailable");
    Reset reset{metaGetStmt_};
    sqlite3_bind_text(metaGetStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(metaGetStmt_);
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        fail(rc);
    const unsigned char* t = sqlite3_column_text(metaGetStmt_, 0);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(metaGetStmt_, 0))
             : std::string();
}

// Also reached through stampVocabulary() inside a transaction, where useWAL() does nothing and the
// value is committed or undone with the rest.
void ContentIndexDB::setMeta(const std::string& key, const std::string& value)
{
    std::lock_guard guard(lock_);
    if (!metaSetStmt_)
        throw IndexError(IndexError::Kind::sql, "meta set unavailable");
    useWAL();
    Reset reset{metaSetStmt_};
    sqlite3_bind_text(metaSetStmt_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(metaSetStmt_, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(metaSetStmt_);
    if (rc != SQLITE_DONE)
        fail(rc, metaSetText);
}

// Empties items and words together but keeps the meta rows, of which only the stamp changes.
void ContentIndexDB::deleteAll()
{
    std::lock_guard guard(lock_);
    useWAL();
    atomically([&] {
        stampVocabulary();
        exec("DELETE FROM content_fts;\nDELETE FROM fsitem;");
    });
}

// Gives free pages at the end of the work back to the file system. A failure is ignored, as the
// pages then simply stay free for later rows.
void ContentIndexDB::incrementalVacuum()
{
    std::lock_guard guard(lock_);
    if (!db_)
        return;
    useWAL();
    sqlite3_exec(db_, "PRAGMA incremental_vacuum;", nullptr, nullptr, nullptr);
}

// Opens one transaction for many changes. Batches are not counted: a second call does nothing, and
// the first endBatch() ends the batch.
void ContentIndexDB::beginBatch()
{
    std::lock_guard guard(lock_);
    if (batch_)
        return;
    if (!db_)
        fail(SQLITE_MISUSE, "BEGIN IMMEDIATE;");
    useWAL();
    // IMMEDIATE takes the write lock now, so a busy file shows here and not in the middle of the
    // batch.
    exec("BEGIN IMMEDIATE;");
    batch_ = true;
}

// Commits the batch, or undoes all of it and throws if the commit fails.
void ContentIndexDB::endBatch()
{
    std::lock_guard guard(lock_);
    if (!batch_)
        return;
    // Cleared before the commit, so that no batch remains marked open when this throws.
    batch_ = false;
    // A failed change may have rolled the whole transaction back already.
    if (!db_ || sqlite3_get_autocommit(db_))
        return;
    const int rc = sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return;
    // Never leave the transaction open: later changes would silently join it.
    const IndexError error(IndexError::Kind::sql, errorText() + " in: COMMIT;");
    // The error was built before this line because the rollback replaces the connection's error
    // text.
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    throw error;
}

// Stays true until endBatch(), even if SQLite has already rolled the transaction back after an
// error.
bool ContentIndexDB::inBatch()
{
    std::lock_guard guard(lock_);
    return batch_;
}

// Accepts only a complete file of the current schema version that is outside WAL mode, and opens
// it without the right to write. Doubt of any kind gives false.
bool ContentIndexDB::isCacheFile(const std::filesystem::path& url)
{
    // lstat does not follow links, so a link to a cache file is refused. Below 100 bytes the file
    // cannot hold a full header.
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 100)
        return false;
    const int fd = ::open(url.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char h[100];
    const ssize_t n = pread(fd, h, sizeof h, 0);
    ::close(fd);
    // Bytes 18 and 19 are 2 in a file left in WAL mode; reading one would make its "-shm" beside it.
    if (n != static_cast<ssize_t>(sizeof h) || std::memcmp(h, sqliteHeader, 16) != 0 || h[18] != 1 || h[19] != 1 ||
        truncation(url))
        return false;
    SQLiteConnection connection =
        openSQLiteConnection(url.string(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX);
    if (!connection.handle)
        return false;
    // A failed query gives -1, which cannot pass for the three tables expected below.
    auto intOf = [&](const char* sql) {
        Statement s;
        if (sqlite3_prepare_v2(connection.handle, sql, -1, &s.stmt, nullptr) != SQLITE_OK ||
            sqlite3_step(s.stmt) != SQLITE_ROW)
            return -1;
        return sqlite3_column_int(s.stmt, 0);
    };
    const bool ours =
        intOf("PRAGMA user_version;") == schemaVersion &&
        intOf("SELECT count(*) FROM sqlite_schema WHERE name IN ('fsitem', 'content_fts', 'meta');") == 3;
    sqlite3_close_v2(connection.handle);
    return ours;
}

// Looks at the first 16 bytes only, so it says nothing about the schema or whether the file is
// whole. Unlike isCacheFile() it follows links.
bool ContentIndexDB::looksLikeSQLiteFile(const std::filesystem::path& url)
{
    // Only a regular file is opened: a FIFO planted under a cache's name would block the open.
    struct stat st {};
    if (::stat(url.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char h[16];
    // Asked again of the open file, because the path may have come to name something else since
    // the first check.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? pread(fd, h, sizeof h, 0) : -1;
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof h) && std::memcmp(h, sqliteHeader, sizeof h) == 0;
}

} // namespace tarnivo

/*
 * Runs SQL on one SQLite connection and builds a store of single values on top of it, addressed by
 * family, record key and field name. Statements go through query, which prepares, binds and steps,
 * copying the rows out before the statement is finalized; execute takes the same path and drops
 * the rows. Errors from running SQL end in fail, which tells errorHandler and then throws, and the
 * store's methods choose whether to catch that. A write finds or adds the ID behind each name and
 * then stores one row in fields; a read follows the same IDs back. The store's tables must exist
 * first, which setupForHierarchicalDBValue sees to.
 */
#include "caches/SQLite.h"

#include "caches/SQLiteConnection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sqlite3.h>

namespace tarnivo {

namespace {

// Finalizes the statement on every way out of query, including a throw from bind. sqlite3_finalize
// accepts null, so a failed prepare needs no special case.
struct Finalizer {
    sqlite3_stmt* stmt = nullptr;
    ~Finalizer() { sqlite3_finalize(stmt); }
};

std::string describe(const SQLiteArgument& argument)
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::same_as<T, std::int64_t> || std::same_as<T, double>)
                return std::to_string(v);
            else if constexpr (std::same_as<T, std::string>)
                return v;
            else if constexpr (std::same_as<T, std::nullptr_t>)
                return "null";
            else
                return std::to_string(v.size()) + " bytes";
        },
        argument);
}

} // namespace

SQLite::~SQLite()
{
    close();
}

Error SQLite::makeError(int code, const std::string& note, const char* engineText) const
{
    // The caller's text wins because a failed open leaves no connection to ask. Next comes the
    // open connection's latest error, and the fixed text serves when there is neither, as for a
    // query on a closed object.
    const char* text = engineText ? engineText : dbSqlite_ ? sqlite3_errmsg(dbSqlite_) : nullptr;
    const std::string message = std::string("SQLite: ") +
                                (text ? text : "Unknown error. Coulnd't get error from sqlite.") + ". " +
                                note;
    Error error{ErrorDomain, code, message};
    if (!errorHandler)
        std::cout << message << std::endl;
    return error;
}

void SQLite::fail(int code, const std::string& note)
{
    // Built before the handler runs, while sqlite3_errmsg still describes the failed call; SQL run
    // by the handler on this connection would replace that message.
    const Error error = makeError(code, note);
    if (errorHandler)
        errorHandler(error);
    throw SQLiteError(error);
}

void SQLite::open(const std::optional<std::filesystem::path>& url, int flags)
{
    // Set before the open, so sqliteFile() names the requested file even when opening it throws.
    sqliteFile_ = url;
    if (!url)
        return;
    openConnection(url->c_str(), flags, url->string());
}

void SQLite::openInMemory()
{
    // The URI flag makes the name a shared in-memory database instead of a file of that name.
    openConnection("file::memory:?cache=shared", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                   "none");
}

void SQLite::openConnection(const char* name, int flags, const std::string& shownPath)
{
    close();
    SQLiteConnection connection = openSQLiteConnection(name, flags);
    // Saved at once, since building the message below may change errno.
    const int openErrno = errno;
    if (!connection.handle)
        throw SQLiteError(makeError(connection.resultCode,
                                    "Path: " + shownPath + " errno is:" + std::to_string(openErrno),
                                    connection.errorMessage.c_str()));
    dbSqlite_ = connection.handle;
}

void SQLite::close()
{
    // Clearing the pointer makes a second close do nothing, so the destructor may follow an
    // explicit close. sqlite3_close_v2 also accepts a connection with unfinalized statements and
    // frees it once they are gone.
    if (dbSqlite_) {
        sqlite3_close_v2(dbSqlite_);
        dbSqlite_ = nullptr;
    }
}

// Binds one argument by its variant type; index counts from 1, as SQLite does. SQLITE_TRANSIENT
// makes SQLite copy text and blobs, so the argument need not outlive the call. The blob call takes
// an int length, so a blob of 2147483648 bytes is refused as too big instead of having its size
// wrapped by the cast.
void SQLite::bind(void* statement, int index, const SQLiteArgument& argument)
{
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    const int rc = std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::same_as<T, std::int64_t>)
                return sqlite3_bind_int64(stmt, index, v);
            else if constexpr (std::same_as<T, double>)
                return sqlite3_bind_double(stmt, index, v);
            else if constexpr (std::same_as<T, std::string>)
                return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            else if constexpr (std::same_as<T, std::nullptr_t>)
                return sqlite3_bind_null(stmt, index);
            else if (v.size() > INT32_MAX)
                return SQLITE_TOOBIG;
            else
                return sqlite3_bind_blob(stmt, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        },
        argument);
    if (rc != SQLITE_OK)
        fail(rc, "Error in sqlBindValue(). Value is: " + describe(argument));
}

std::vector<SQLiteRow> SQLite::query(const std::string& sql, const std::vector<SQLiteArgument>& withArguments)
{
    if (shouldPrintSql)
        std::cout << sql << std::endl;
    Finalizer f;
    // A closed connection is turned into SQLITE_MISUSE and so fails like any other error. Text
    // holding just blanks or comments prepares with SQLITE_OK but gives no statement; the block
    // below is then skipped and the result is empty.
    int rc = dbSqlite_
                 ? sqlite3_prepare_v2(dbSqlite_, sql.c_str(), static_cast<int>(sql.size()), &f.stmt, nullptr)
                 : SQLITE_MISUSE;
    std::vector<SQLiteRow> rows;
    if (rc == SQLITE_OK && f.stmt) {
        for (std::size_t i = 0; i < withArguments.size(); ++i)
            bind(f.stmt, static_cast<int>(i + 1), withArguments[i]);
        std::vector<std::string> names;
        while ((rc = sqlite3_step(f.stmt)) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(f.stmt);
            // Column names are read once, at the first row, and reused for the later ones. A row
            // is a map, so when two columns share a name the later one overwrites the earlier; use
            // "as" in joins to keep both.
            if (names.empty())
                for (int c = 0; c < columns; ++c)
                    names.emplace_back(sqlite3_column_name(f.stmt, c));
            SQLiteRow row;
            for (int c = 0; c < columns; ++c) {
                // The type is asked for before any value is fetched, because a fetch may convert
                // the value and leave its reported type undefined.
                switch (sqlite3_column_type(f.stmt, c)) {
                case SQLITE_INTEGER:
                    row[names[c]] = static_cast<std::int64_t>(sqlite3_column_int64(f.stmt, c));
                    break;
                case SQLITE_FLOAT:
                    row[names[c]] = sqlite3_column_double(f.stmt, c);
                    break;
                case SQLITE_TEXT: {
                    // The text is fetched before its length, so that sqlite3_column_bytes counts
                    // the UTF-8 form. Using that length also keeps text with zero bytes inside
                    // whole.
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(f.stmt, c));
                    row[names[c]] =
                        std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(f.stmt, c)));
                    break;
                }
                case SQLITE_BLOB: {
                    // An empty blob comes back as a null pointer with length 0, which makes an
                    // empty range and so an empty vector.
                    const auto* b = static_cast<const std::uint8_t*>(sqlite3_column_blob(f.stmt, c));
                    row[names[c]] = std::vector<std::uint8_t>(b, b + sqlite3_column_bytes(f.stmt, c));
                    break;
                }
                // NULL lands here. Code that wants a number finds a string in the variant instead,
                // and so can tell NULL from 0.
                default:
                    row[names[c]] = std::string();
                }
            }
            rows.push_back(std::move(row));
        }
    }
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return rows;
    // The low byte of a result code is its primary code: 2067, the extended code for a unique
    // violation, gives 19, SQLITE_CONSTRAINT. Other kinds of constraint failure share that byte
    // and are ignored as well. Rows read before the failure are still returned.
    if ((rc & 0xFF) == SQLITE_CONSTRAINT && ignoreUniqueConstraintErrors)
        return rows;
    fail(rc, "Error in execute(). " + sql);
}

void SQLite::execute(const std::string& sql, const std::vector<SQLiteArgument>& withArguments)
{
    query(sql, withArguments);
}

void SQLite::startTransaction()
{
    execute("begin transaction");
}

void SQLite::endTransaction()
{
    execute("end transaction");
    // Reached just when the commit succeeded; execute throws on a closed connection, so the handle
    // is not null here.
    sqlite3_db_cacheflush(dbSqlite_);
}

void SQLite::transaction(const std::function<void()>& f)
{
    // Stays outside the try block: when begin fails, for example because a transaction is already
    // open, the outer transaction must not be rolled back from here.
    execute("begin transaction");
    try {
        f();
    } catch (...) {
        // Autocommit is on again when SQLite has already rolled back by itself or the body ended
        // the transaction, and then nothing is left to undo. The null test covers a body that
        // closed the connection. Calling sqlite3_exec directly keeps a failing rollback from
        // throwing over the body's own error.
        if (dbSqlite_ && !sqlite3_get_autocommit(dbSqlite_))
            sqlite3_exec(dbSqlite_, "rollback transaction", nullptr, nullptr, nullptr);
        throw;
    }
    endTransaction();
}

void SQLite::cleanup()
{
    for (const char* sql : {"PRAGMA analysis_limit=400;", "PRAGMA optimize;", "vacuum"}) {
        // Each statement has its own try, so one that fails does not stop the next; vacuum, for
        // one, fails inside an open transaction. errorHandler still hears of each failure.
        try {
            query(sql);
        } catch (const SQLiteError&) {
        }
    }
}

std::int64_t SQLite::last_insert_rowid() const
{
    return dbSqlite_ ? sqlite3_last_insert_rowid(dbSqlite_) : 0;
}

// Field store

void SQLite::setupForHierarchicalDBValue()
{
    // Each table comes before the index on it, and "if not exists" makes a repeated call harmless.
    // The unique index on (parentRecordID,fieldNameID) is more than a check: the "on conflict"
    // clause in write needs it and fails to prepare without it.
    for (const char* sql : {
             "create table if not exists families (familyID integer primary key, name text)",
             "create unique index if not exists uniqueFamilysNameIndex on families (name)",
             "create table if not exists records (recordID integer primary key, key text, parentFamilyID "
             "integer)",
             "create unique index if not exists uniqueKeyFamilyIndex on records (key,parentFamilyID)",
             "create table if not exists fieldNames (fieldNameID integer primary key, name text )",
             "create unique index if not exists uniqueFieldNameIndex on fieldNames (name)",
             "create table if not exists fields (fieldID integer primary key, parentRecordID integer, "
             "fieldNameID "
             "integer, lastModified integer, valueInt integer, valueString text, NSStringFromRect text, JSON "
             "text, "
             "valueDouble double )",
             "create unique index if not exists uniqueParentRecordIDNameIndex on fields "
             "(parentRecordID,fieldNameID)",
         }) {
        try {
            execute(sql);
        } catch (const SQLiteError&) {
        }
    }
}

std::int64_t SQLite::nowSeconds() const
{
    // Whole seconds, rounded down, so 12.9 gives 12. write stamps fields with this and purge
    // compares against it, so both must keep the same unit.
    return static_cast<std::int64_t>(
        std::floor(std::chrono::duration<double>(clock->now().time_since_epoch()).count()));
}

std::optional<std::int64_t> SQLite::lookupID(const std::string& sql,
                                             const std::vector<SQLiteArgument>& arguments)
{
    try {
        const std::vector<SQLiteRow> rows = query(sql, arguments);
        if (rows.empty() || rows[0].empty())
            return std::nullopt;
        // Takes the first entry of the row map, which is the first by column name and not by
        // select order, so the SQL should select the ID alone. An SQL failure gives the same empty
        // answer as a missing row.
        if (const auto* id = std::get_if<std::int64_t>(&rows[0].begin()->second))
            return *id;
    } catch (const SQLiteError&) {
    }
    return std::nullopt;
}

std::optional<std::int64_t> SQLite::fieldNameIDFor(const std::string& fieldName)
{
    return lookupID("select fieldNameID from fieldNames where name = ?", {fieldName});
}

std::optional<std::int64_t> SQLite::familyIDFor(const DBFamily& family)
{
    return lookupID("select familyID from families where name = ?", {family.name});
}

std::optional<std::int64_t> SQLite::recordIDFor(const std::string& key, std::int64_t familyID)
{
    // Keys are unique within a family, so the same key in two families means two separate records.
    return lookupID("select recordID from records where key = ? and parentFamilyID = ?", {key, familyID});
}

void SQLite::write(const DBValue& value, const std::string& toField, const std::string& key,
                   const DBFamily& family)
{
    // The name is joined into the SQL text below, since SQLite cannot bind identifiers. A value
    // without a column is dropped before any name or record is added for it.
    const char* column = value.column();
    if (!column)
        return;
    const std::int64_t now = nowSeconds();
    // Looks the ID up, inserts the row when it is missing, then looks it up again by name. A
    // failing insert throws out of write; rows already added for the other names stay unless the
    // caller wrapped the call in transaction.
    auto ensure = [&](const std::function<std::optional<std::int64_t>()>& lookup, const std::string& insert,
                      const std::vector<SQLiteArgument>& arguments) {
        if (std::optional<std::int64_t> id = lookup())
            return *id;
        execute(insert, arguments);
        return lookup().value_or(-1);
    };
    const std::int64_t fieldNameID = ensure([&] { return fieldNameIDFor(toField); },
                                            "insert into fieldNames (name) values (?)", {toField});
    const std::int64_t familyID =
        ensure([&] { return familyIDFor(family); }, "insert into families (name) values (?)", {family.name});
    // Must follow the family step, because a record is found and inserted by its family's ID.
    const std::int64_t recordID =
        ensure([&] { return recordIDFor(key, familyID); },
               "insert into records (key,parentFamilyID) values (?,?)", {key, familyID});
    // Turns the value into something bind accepts: rectangles and JSON become text, Null becomes
    // SQL NULL, and the rest passes through as it is.
    const SQLiteArgument stored = std::visit(
        [](const auto& v) -> SQLiteArgument {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::same_as<T, DBRect>)
                return v.toString();
            else if constexpr (std::same_as<T, DBValue::JSON>)
                return v.text;
            else if constexpr (std::same_as<T, DBValue::Null>)
                return nullptr;
            else
                return v;
        },
        value.value);
    // One statement that inserts the field or, when the record has it already, replaces its value:
    // an overwrite is a normal write, not a failed insert.
    execute(std::string("insert into fields (parentRecordID,fieldNameID,lastModified,") + column +
                ") values (?,?,?,?) on conflict (parentRecordID,fieldNameID) do update set " + column +
                " = excluded." + column + ", lastModified = excluded.lastModified",
            {recordID, fieldNameID, now, stored});
}

std::optional<DBValue> SQLite::readValue(const std::string& field, const std::string& key,
                                         const DBFamily& family)
{
    const std::optional<std::int64_t> fieldNameID = fieldNameIDFor(field);
    const std::optional<std::int64_t> familyID = familyIDFor(family);
    if (!fieldNameID || !familyID)
        return std::nullopt;
    const std::optional<std::int64_t> recordID = recordIDFor(key, *familyID);
    if (!recordID)
        return std::nullopt;
    std::vector<SQLiteRow> rows;
    try {
        rows = query("select JSON, valueString, NSStringFromRect, valueInt, valueDouble from fields where "
                     "parentRecordID = ? and fieldNameID = ?",
                     {*recordID, *fieldNameID});
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
    if (rows.empty())
        return std::nullopt;
    const SQLiteRow& row = rows[0];
    // query reads NULL as an empty string, so empty means "not in this column" and the search goes
    // on to the next one. An empty text that was really stored therefore reads as absent too.
    auto text = [&](const char* column) -> std::optional<std::string> {
        const auto it = row.find(column);
        if (it == row.end())
            return std::nullopt;
        const auto* t = std::get_if<std::string>(&it->second);
        if (!t || t->empty())
            return std::nullopt;
        return *t;
    };
    if (auto json = text("JSON"))
        return DBValue{DBValue::JSON{*json}};
    if (auto s = text("valueString"))
        return DBValue{*s};
    if (auto rect = text("NSStringFromRect"))
        return DBValue{DBRect::fromString(*rect)};
    // A NULL column holds a string in the row, so get_if fails and the double is tried next, while
    // a stored 0 is found and returned.
    if (const auto it = row.find("valueInt"); it != row.end())
        if (const auto* i = std::get_if<std::int64_t>(&it->second))
            return DBValue{*i};
    if (const auto it = row.find("valueDouble"); it != row.end()) {
        if (const auto* d = std::get_if<double>(&it->second))
            return DBValue{*d};
        // An integer found in this column is widened, so 3 reads as 3.0.
        if (const auto* i = std::get_if<std::int64_t>(&it->second))
            return DBValue{static_cast<double>(*i)};
    }
    return std::nullopt;
}

void SQLite::purge(int recordsOlderThanDays, const DBFamily& inFamily)
{
    const std::optional<std::int64_t> familyID = familyIDFor(inFamily);
    if (!familyID)
        return;
    std::vector<SQLiteRow> records, fields;
    try {
        records = query("select recordID from records where parentFamilyID = ?", {*familyID});
        fields = query("select fieldID, parentRecordID, lastModified from fields");
    } catch (const SQLiteError&) {
        return;
    }
    // With no fields in any family the purge stops here, before the record deletion and the
    // vacuum.
    if (fields.empty())
        return;
    std::vector<std::int64_t> familyRecords;
    for (const SQLiteRow& r : records)
        if (const auto* id = std::get_if<std::int64_t>(&r.at("recordID")))
            familyRecords.push_back(*id);
    const std::int64_t now = nowSeconds();
    // Widened before multiplying: 30000 days are 2592000000 seconds, which does not fit a 32-bit
    // int.
    const std::int64_t limit = static_cast<std::int64_t>(recordsOlderThanDays) * 86400;
    std::vector<std::int64_t> oldFields;
    for (const SQLiteRow& f : fields) {
        const auto* fieldID = std::get_if<std::int64_t>(&f.at("fieldID"));
        const auto* recordID = std::get_if<std::int64_t>(&f.at("parentRecordID"));
        const auto* modified = std::get_if<std::int64_t>(&f.at("lastModified"));
        // A NULL in one of these columns arrives as a string; such a field has no known age or
        // owner and is kept.
        if (!fieldID || !recordID || !modified)
            continue;
        // The fields query covers all families, so this search limits the purge to the given one.
        // The age test is strict: with a limit of 1 day a field 86400 seconds old stays and one
        // 86401 seconds old goes.
        if (std::find(familyRecords.begin(), familyRecords.end(), *recordID) != familyRecords.end() &&
            now - *modified > limit)
            oldFields.push_back(*fieldID);
    }
    // Without a transaction nothing is deleted, but the vacuum and analyze below still run.
    bool began = true;
    try {
        execute("begin transaction");
    } catch (const SQLiteError&) {
        began = false;
    }
    if (began) {
        // Each field ages on its own: a record keeps its fresh fields and goes once it has none.
        for (const std::int64_t fieldID : oldFields) {
            try {
                execute("delete from fields where fieldID = ?", {fieldID});
            } catch (const SQLiteError&) {
            }
        }
        // Runs after the field deletions, which are what leave records empty. It also removes
        // records of this family that had no fields to begin with.
        try {
            execute("delete from records where parentFamilyID = ? and recordID not in "
                    "(select parentRecordID from fields)",
                    {*familyID});
        } catch (const SQLiteError&) {
        }
        try {
            endTransaction();
        } catch (const SQLiteError&) {
        }
    }
    // Kept after the end of the transaction, since vacuum fails while one is open.
    for (const char* sql : {"vacuum", "analyze"}) {
        try {
            execute(sql);
        } catch (const SQLiteError&) {
        }
    }
}

} // namespace tarnivo

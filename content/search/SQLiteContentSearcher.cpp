/*
 * Finds the rows of an SQLite file that hold given words and turns them into found items. `search`
 * opens one connection, installs a deadline handler on it, lists the user tables and passes them
 * in turn to `scanTable`, which appends to one shared item list. That list growing past
 * `maxRowItems` is the signal to stop, and `search` then cuts it and adds a notice. The handler
 * has to be in place before the first statement runs, since it can break one off in the middle of
 * a step.
 */
#include "content/search/SQLiteContentSearcher.h"

#include "content/search/ArchiveMembers.h"
#include "platform/fs/FileBytes.h"

#include <sqlite3.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unistd.h>

namespace tarnivo::SQLiteContentSearcher {

namespace {

struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

// SQLite usually hands out a connection even when opening fails, so it is closed on that path too.
struct Database {
    sqlite3* handle = nullptr;
    ~Database() { sqlite3_close_v2(handle); }
};

// Context of the progress handler: it lives on the stack of `search`, which also runs the
// statements, and `progress` is borrowed.
struct Deadline {
    std::shared_ptr<const Clock> clock;
    Clock::Uptime end;
    const ContentProgress* progress;
};

// A nonzero answer makes SQLite interrupt the running statement; the step then returns something
// other than SQLITE_ROW, which ends the loops in `userTables` and `scanTable` while what they
// collected is kept.
int checkDeadline(void* context)
{
    const auto* deadline = static_cast<const Deadline*>(context);
    return deadline->clock->uptime() >= deadline->end || deadline->progress->isCancelled() ? 1 : 0;
}

bool hasSQLiteHeader(const std::filesystem::path& file)
{
    const auto opened = RegularFile::open(file);
    if (!opened)
        return false;
    // 15 characters and the terminating NUL make the 16 bytes compared; a shorter file fails the
    // length test.
    std::array<char, 16> header{};
    const ssize_t n = ::pread(opened->descriptor(), header.data(), header.size(), 0);
    return n == ssize_t(header.size()) && std::memcmp(header.data(), "SQLite format 3", 16) == 0;
}

// The first `count` characters of a UTF-8 text.
std::string_view prefixCharacters(std::string_view text, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    // Steps over whole code points, so the cut can't split one: the first two characters of
    // "héllo" are three bytes.
    for (; count > 0 && i < length; --count)
        U8_FWD_1(bytes, i, length);
    return text.substr(0, static_cast<std::size_t>(i));
}

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> userTables(sqlite3* db)
{
    std::vector<std::string> tables;
    Statement statement;
    // "_" is a LIKE wildcard: escaped, so that a user table named "sqliteData" is still searched.
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                           -1, &statement.handle, nullptr) != SQLITE_OK)
        return tables;
    while (tables.size() < maxTables && sqlite3_step(statement.handle) == SQLITE_ROW)
        if (const auto* name = sqlite3_column_text(statement.handle, 0))
            tables.emplace_back(reinterpret_cast<const char*>(name));
    return tables;
}

// Table names come from the file, so quotes inside them are doubled: a"b becomes "a""b".
std::string quotedIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void scanTable(sqlite3* db, const std::string& table, const std::vector<std::string>& words, bool allWords,
               bool caseSensitive, std::vector<FoundItem>& items, const ContentProgress& progress)
{
    Statement statement;
    if (sqlite3_prepare_v2(db, ("SELECT rowid, * FROM " + quotedIdentifier(table)).c_str(), -1, &statement.handle,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement.handle);
        statement.handle = nullptr;
        // A table without row ids: its first column labels the rows.
        if (sqlite3_prepare_v2(db, ("SELECT * FROM " + quotedIdentifier(table)).c_str(), -1, &statement.handle,
                               nullptr) != SQLITE_OK)
            return;
    }
    const int columns = sqlite3_column_count(statement.handle);
    for (std::size_t row = 0; row < maxRowsPerTable; ++row) {
        // One item more than the limit is let through, so that `search` can tell exactly ten
        // matches from more than ten.
        if (items.size() > maxRowItems)
            return;
        if ((row + 1) % rowsBetweenCancelChecks == 0 && progress.isCancelled())
            return;
        if (sqlite3_step(statement.handle) != SQLITE_ROW)
            return;
        std::string rowText;
        std::optional<std::pair<std::string, std::string>> matchingCell; // text, column name
        for (int column = 0; column < columns; ++column) {
            // Asked before the text is fetched, since fetching may convert the value and leave its
            // type undefined.
            if (sqlite3_column_type(statement.handle, column) == SQLITE_BLOB)
                continue;
            const auto* text = sqlite3_column_text(statement.handle, column);
            if (!text)
                continue;
            const std::string_view cell =
                prefixCharacters(reinterpret_cast<const char*>(text), maxCellCharacters);
            // The line break keeps the end of one cell and the start of the next from running
            // together into a word.
            rowText += '\n';
            rowText += cell;
            if (!matchingCell && ArchiveMembers::containsWords(cell, words, allWords, caseSensitive)) {
                const char* name = sqlite3_column_name(statement.handle, column);
                matchingCell.emplace(std::string(cell), name ? name : "");
            }
        }
        // The whole row decides: under all words, one word may stand in one cell and the second in
        // another. No single cell matches then, so the title comes from the row text and the
        // column name stays empty.
        if (!ArchiveMembers::containsWords(rowText, words, allWords, caseSensitive))
            continue;
        const std::int64_t rowId = sqlite3_column_int64(statement.handle, 0);
        const std::string_view title = matchingCell ? matchingCell->first : rowText;
        items.push_back(FoundItem{FoundItem::Category::row,
                                  std::string(prefixCharacters(trimmed(title), maxTitleCharacters)),
                                  matchingCell ? matchingCell->second : "",
                                  table + " [row " + std::to_string(rowId) + "]", 0, 0, std::nullopt});
    }
}

} // namespace

// A bare "?", "#" or "%" in the path would be read as URI syntax, hence the encoding: "/a b?.db"
// gives "file:/a%20b%3F.db?mode=ro&immutable=1".
std::string databaseURI(const std::filesystem::path& file)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?mode=ro&immutable=1";
}

bool canSearch(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // The extension is tested first, so that files with another one aren't even opened.
    return (ext == ".sqlite" || ext == ".sqlite3" || ext == ".db") && hasSQLiteHeader(file);
}

std::vector<FoundItem> search(const std::filesystem::path& file, const std::vector<std::string>& words, bool allWords,
                              bool caseSensitive, const ContentProgress& progress, std::shared_ptr<const Clock> clock)
{
    std::vector<std::string> wanted;
    std::copy_if(words.begin(), words.end(), std::back_inserter(wanted), [](const auto& w) { return !w.empty(); });
    std::vector<FoundItem> items;
    if (wanted.empty())
        return items;
    Database db;
    if (sqlite3_open_v2(databaseURI(file).c_str(), &db.handle,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return items;
    // Both settings come before the first statement, so they hold when the file's own schema is
    // read.
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // The end is fixed once, so the time limit is shared by all tables.
    Deadline deadline{clock, clock->uptime() + timeLimit, &progress};
    sqlite3_progress_handler(db.handle, 1000, checkDeadline, &deadline);
    const auto tables = userTables(db.handle);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (progress.isCancelled() || items.size() > maxRowItems || checkDeadline(&deadline))
            break;
        // Tables already done, in percent: the third of four reports 50.
        progress.report(static_cast<float>(i) * 100.0f / static_cast<float>(std::max<std::size_t>(tables.size(), 1)));
        scanTable(db.handle, tables[i], wanted, allWords, caseSensitive, items, progress);
    }
    // Eleven items become ten and the notice.
    if (items.size() > maxRowItems) {
        items.resize(maxRowItems);
        items.push_back(FoundItem{FoundItem::Category::message,
                                  "More than " + std::to_string(maxRowItems) + " rows match. Showing the first " +
                                      std::to_string(maxRowItems) + ".",
                                  "", "", 0, 0, std::nullopt});
    }
    return items;
}

} // namespace tarnivo::SQLiteContentSearcher

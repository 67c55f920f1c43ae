/*
 * The tests build small SQLite files and search their rows for words. The database helper creates
 * a file from SQL and closes it, and the search helper then passes its path to the searcher, which
 * returns items naming the matching text, the column and the row. Other tests cover which files
 * are accepted, the limit on reported rows, and the encoding of paths in the URI used for opening.
 */
#include "content/search/SQLiteContentSearcher.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

namespace tarnivo {

namespace {

// A database made by the test from SQL statements.
std::filesystem::path database(const std::filesystem::path& path, const std::string& sql)
{
    // Opening creates the file if it is not there yet. The path is taken literally here, so names
    // with "?" or "#" need no encoding.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // The message is allocated by SQLite only on failure and must be released with its own
    // function, which accepts null.
    sqlite3_free(error);
    // The writer is closed before any search: the searcher's URI says immutable=1, which tells
    // SQLite that the file does not change while it is open.
    sqlite3_close(db);
    return path;
}

std::vector<FoundItem> search(const std::filesystem::path& file, std::vector<std::string> words, bool allWords = false)
{
    return SQLiteContentSearcher::search(file, words, allWords, false, ContentProgress::none());
}

} // namespace

TEST(SQLiteContentSearcher, RecognisesDatabases)
{
    test::TempFolder folder;
    const std::string sql = "CREATE TABLE t(a TEXT);";
    // Both the name and the content must fit. The extension counts in any case, a real database
    // called a.data is refused, and so is plain text called fake.db.
    EXPECT_TRUE(SQLiteContentSearcher::canSearch(database(folder.path / "a.DB", sql)));
    EXPECT_TRUE(SQLiteContentSearcher::canSearch(database(folder.path / "a.sqlite3", sql)));
    EXPECT_FALSE(SQLiteContentSearcher::canSearch(database(folder.path / "a.data", sql)));
    std::ofstream(folder.path / "fake.db") << "not a database at all";
    EXPECT_FALSE(SQLiteContentSearcher::canSearch(folder.path / "fake.db"));
}

TEST(SQLiteContentSearcher, FindsRows)
{
    test::TempFolder folder;
    const auto db = database(folder.path / "notes.db",
                             "CREATE TABLE \"my \"\"notes\"\"\"(title TEXT, body TEXT, data BLOB);"
                             "INSERT INTO \"my \"\"notes\"\"\" VALUES('  Groceries  ', 'milk and bread', x'00');"
                             "INSERT INTO \"my \"\"notes\"\"\" VALUES('milk', 'bread', NULL);"
                             "CREATE TABLE plain(k INTEGER PRIMARY KEY, v TEXT) WITHOUT ROWID;"
                             "INSERT INTO plain VALUES(42, 'Bread crumbs');"
                             "CREATE TABLE sqliteData(v TEXT); INSERT INTO sqliteData VALUES('bread box');"
                             "CREATE TABLE long(v TEXT); INSERT INTO long VALUES(printf('%.*c', 5000, 'x') || 'hidden');");
    const auto items = search(db, {"bread"});
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].type, FoundItem::Category::row);
    // The title of an item is the text of the matching cell, not the value of the table's own
    // column named title.
    EXPECT_EQ(items[0].title, "milk and bread");
    EXPECT_EQ(items[0].entry, "body");
    EXPECT_EQ(items[0].location, "my \"notes\" [row 1]"); // a quote in the table name
    EXPECT_EQ(items[2].location, "plain [row 42]");        // no row ids: the first column
    EXPECT_EQ(items[3].location, "sqliteData [row 1]");    // "_" is no wildcard in the filter

    // All words spread over cells: the row text, no column.
    const auto spread = search(db, {"milk", "bread"}, true);
    ASSERT_EQ(spread.size(), 2u);
    // In the first row one cell holds both words, so its column is named. In the second, "milk"
    // and "bread" stand in different cells and only the row as a whole matches.
    EXPECT_EQ(spread[0].entry, "body");
    EXPECT_EQ(spread[1].entry, "");
    EXPECT_TRUE(search(db, {"hidden"}).empty()); // past the searched part of a cell
    EXPECT_EQ(search(db, {"42"}).size(), 1u);     // the row id is searched too
    EXPECT_TRUE(search(db, {""}).empty());
}

TEST(SQLiteContentSearcher, TenRowsThenANotice)
{
    test::TempFolder folder;
    // Ten and eleven lie on both sides of the limit: ten rows give ten items, eleven give ten and
    // a notice. The count is part of the file name, so each pass starts with a new database and
    // CREATE TABLE cannot clash.
    for (const int rows : {10, 11}) {
        std::string sql = "CREATE TABLE t(v TEXT);";
        for (int i = 0; i < rows; ++i)
            sql += "INSERT INTO t VALUES('word');";
        const auto items = search(database(folder.path / ("t" + std::to_string(rows) + ".db"), sql), {"word"});
        ASSERT_EQ(items.size(), rows == 10 ? 10u : 11u);
        if (rows == 11) {
            EXPECT_EQ(items.back().type, FoundItem::Category::message);
            EXPECT_EQ(items.back().title, "More than 10 rows match. Showing the first 10.");
        }
    }
}

TEST(SQLiteContentSearcher, PathsAreEncodedInTheURI)
{
    // A bare "?" or "#" would end the path, and a bare "%" would start an escape. Left as it is,
    // "?mode=rw" in a file name would be read as a parameter of the URI. The slashes stay, as they
    // separate folders.
    EXPECT_EQ(SQLiteContentSearcher::databaseURI("/a b/c?mode=rw#x%.db"),
              "file:/a%20b/c%3Fmode%3Drw%23x%25.db?mode=ro&immutable=1");
    test::TempFolder folder;
    // The same rule on a real file: if the name were cut at "?", the search would not reach this
    // database and its row.
    const auto db = database(folder.path / "odd ?name#.db", "CREATE TABLE t(v TEXT); INSERT INTO t VALUES('w');");
    EXPECT_EQ(search(db, {"w"}).size(), 1u);
}

} // namespace tarnivo

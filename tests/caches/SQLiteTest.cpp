/*
 * Tests the SQLite wrapper on two levels. The lower one runs statements with bound values, returns
 * rows by column name, wraps transactions and reports failures both as exceptions and to a
 * handler. The upper one, set up by setupForHierarchicalDBValue, stores typed fields under a
 * family, a record key and a field name, and purges them by age. A manual clock drives the age
 * tests, so no test has to wait.
 */
#include "caches/SQLite.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace tarnivo {
namespace {

class SQLiteTest : public ::testing::Test {
  protected:
    SQLiteTest()
    {
        // Installed before open, so that a failure while opening would be recorded as well.
        db.errorHandler = [this](const Error& e) { handled.push_back(e); };
        db.open(folder.path / "state.sql", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    }
    // Gives the error code of a failing call, or 0, which is SQLite's own code for success, when
    // nothing was thrown.
    int code(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const SQLiteError& e) {
            EXPECT_EQ(e.error().domain, "SQLite error");
            return e.error().code;
        }
        return 0;
    }

    tarnivo::test::TempFolder folder;
    SQLite db;
    std::vector<Error> handled;
};

TEST_F(SQLiteTest, RowsByColumnName)
{
    db.execute("create table t (i integer, f double, s text, b blob, n text)");
    db.execute("insert into t values (?, ?, ?, ?, ?)",
               {std::int64_t(7), 1.5, std::string("it's"), std::vector<std::uint8_t>{1, 2}, nullptr});
    // A statement that yields no rows, whether a select without matches or a delete, gives an
    // empty list and no error.
    EXPECT_TRUE(db.query("select * from t where i = 99").empty());
    EXPECT_TRUE(db.query("delete from t where i = 99").empty());
    const auto rows = db.query("select * from t where s = ?", {std::string("it's")});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(rows[0].at("i")), 7);
    EXPECT_EQ(std::get<double>(rows[0].at("f")), 1.5);
    EXPECT_EQ(std::get<std::string>(rows[0].at("s")), "it's");
    EXPECT_EQ(std::get<std::vector<std::uint8_t>>(rows[0].at("b")), (std::vector<std::uint8_t>{1, 2}));
    // The null bound above comes back as an empty string, so a reader can't tell the two apart.
    EXPECT_EQ(std::get<std::string>(rows[0].at("n")), "");
    // Just the first statement of the string runs: with the row inserted earlier the count is 2,
    // not 3.
    db.execute("insert into t (i) values (1); insert into t (i) values (2)");
    EXPECT_EQ(db.query("select count(*) as c from t")[0].at("c"), SQLiteValue(std::int64_t(2)));
}

TEST_F(SQLiteTest, ConstraintErrors)
{
    db.execute("create table u (k text unique)");
    db.execute("insert into u values ('a')");
    EXPECT_EQ(code([&] { db.execute("insert into u values ('a')"); }), SQLITE_CONSTRAINT);
    EXPECT_EQ(handled.size(), 1u);
    // With this set, a duplicate neither throws nor reaches the handler, so handled stays at one
    // entry. Other errors are still reported, as the bad select below shows.
    db.ignoreUniqueConstraintErrors = true;
    EXPECT_TRUE(db.query("insert into u values ('a')").empty());
    EXPECT_EQ(handled.size(), 1u);
    EXPECT_NE(code([&] { db.execute("select nonsense from nowhere"); }), 0);
    EXPECT_NE(handled.back().message.find("Error in execute(). select nonsense"), std::string::npos);
}

TEST_F(SQLiteTest, FailedTransactionBodyIsRolledBack)
{
    db.execute("create table t (i integer)");
    // The body's own exception must come out unchanged after the rollback. The second transaction
    // then shows that none was left open, since SQLite doesn't nest them.
    EXPECT_THROW(db.transaction([&] {
        db.execute("insert into t values (1)");
        throw std::runtime_error("body failed");
    }),
                 std::runtime_error);
    EXPECT_TRUE(db.query("select * from t").empty());
    db.transaction([&] { db.execute("insert into t values (2)"); });
    EXPECT_EQ(db.query("select * from t").size(), 1u);
    db.cleanup();
}

TEST_F(SQLiteTest, SchemaCannotBeWrittenDirectly)
{
    db.execute("create table t (i integer)");
    db.execute("PRAGMA writable_schema = ON");
    EXPECT_NE(code([&] { db.execute("update sqlite_master set sql = 'create table t (j integer)'"); }), 0);
    EXPECT_TRUE(db.query("select * from t").empty());
}

TEST_F(SQLiteTest, OpeningWithoutURLStaysClosed)
{
    SQLite other;
    // Without a path nothing is opened and the handle stays null. The same object must then
    // survive a failed open, where the folder is missing, and still work in memory.
    other.open(std::nullopt, SQLITE_OPEN_READWRITE);
    EXPECT_EQ(other.dbSqlite(), nullptr);
    EXPECT_THROW(other.open(folder.path / "missing" / "x.sql", SQLITE_OPEN_READWRITE), SQLiteError);
    other.openInMemory();
    other.execute("create table m (a)");
    // The in-memory name is a URI. Had SQLite taken it as a plain file name, a file called that
    // would now lie in the working directory.
    EXPECT_FALSE(std::filesystem::exists("file::memory:?cache=shared"));
}

// Adds the field tables to the open database. The base constructor has already opened it, and the
// clock is handed over before any write, so stored times come from the test's clock.
class FieldStoreTest : public SQLiteTest {
  protected:
    FieldStoreTest()
    {
        db.clock = clock;
        db.setupForHierarchicalDBValue();
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(FieldStoreTest, WritesAndReadsEachType)
{
    const DBFamily windows{"windows"};
    db.write(std::int64_t(42), "count", "/a", windows);
    db.write(2.5, "ratio", "/a", windows);
    // Quotes in the value, the key and the family must pass through as data and not end an SQL
    // string.
    db.write(std::string("it's"), "title", "/it's", DBFamily{"o'family"});
    db.write(DBRect{10, 20, 300, 400}, "frame", "/a", windows);
    db.write(DBValue{DBValue::JSON{"[\"/x\",\"/y\"]"}}, "expanded", "/a", windows);
    EXPECT_EQ(db.read<std::int64_t>("count", "/a", windows), 42);
    EXPECT_EQ(db.read<double>("ratio", "/a", windows), 2.5);
    EXPECT_EQ(db.read<std::string>("title", "/it's", DBFamily{"o'family"}), "it's");
    EXPECT_EQ(db.read<DBRect>("frame", "/a", windows), (DBRect{10, 20, 300, 400}));
    // JSON is stored as text: it is read back as a string and decoded by the caller.
    EXPECT_EQ(SQLite::fromJSON<std::vector<std::string>>(*db.read<std::string>("expanded", "/a", windows)),
              (std::vector<std::string>{"/x", "/y"}));
    // A read finds nothing if the type, the key or the family differs; leaving the family out is
    // not the same as asking for "windows".
    EXPECT_FALSE(db.read<std::string>("count", "/a", windows));
    EXPECT_FALSE(db.read<std::int64_t>("count", "/b", windows));
    EXPECT_FALSE(db.read<std::int64_t>("count", "/a"));
    EXPECT_EQ(SQLite::toJSON(std::vector<int>{1, 2}), "[1,2]");
    // Malformed JSON yields no value and doesn't throw.
    EXPECT_FALSE(SQLite::fromJSON<std::vector<int>>("not json"));
}

TEST_F(FieldStoreTest, RewritingKeepsOneRowAndTextComesFirst)
{
    db.write(std::string("text"), "f", "k");
    clock->advance(10.0);
    // Writing another type updates the same row but doesn't clear the old column. The row now
    // holds both "text" and 5, and text wins: the string read returns it and the integer read
    // finds nothing.
    db.write(std::int64_t(5), "f", "k");
    const auto rows = db.query("select lastModified, valueInt, valueString from fields");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(rows[0].at("valueInt")), 5);
    EXPECT_EQ(db.read<std::string>("f", "k"), "text");
    EXPECT_EQ(db.read<std::int64_t>("f", "k"), std::nullopt);

    // This setting silences duplicate errors, so an overwrite that relied on catching one would be
    // lost. The new text has to arrive with it switched on.
    db.ignoreUniqueConstraintErrors = true;
    db.write(std::string("second"), "f", "k");
    EXPECT_EQ(db.read<std::string>("f", "k"), "second");
    // An overwrite is a normal write: no error reaches the handler (or the log).
    EXPECT_TRUE(handled.empty()) << handled.front().message;
}

TEST_F(FieldStoreTest, FailedWriteIsReported)
{
    db.write(std::int64_t(1), "f", "k");
    // Without the table the write can't succeed, and the caller must learn of it through the
    // exception.
    db.execute("drop table fields");
    EXPECT_THROW(db.write(std::int64_t(2), "f", "k"), SQLiteError);
}

TEST_F(FieldStoreTest, PurgeRemovesOldRecordsOfOneFamily)
{
    const DBFamily windows{"windows"}, other{"other"};
    db.write(std::int64_t(1), "old", "/old", windows);
    db.write(std::int64_t(2), "old", "/kept", other);
    // The first two writes are now 91 days old, one day past the limit of 90. The purge is bound
    // to one family, so the equally old entry in "other" survives.
    clock->advance(91 * 86400.0);
    db.write(std::int64_t(3), "new", "/new", windows);
    db.purge(90, windows);
    EXPECT_FALSE(db.read<std::int64_t>("old", "/old", windows));
    // The emptied record goes as well, while the family still has an id to look up.
    EXPECT_FALSE(db.recordIDFor("/old", *db.familyIDFor(windows)));
    EXPECT_EQ(db.read<std::int64_t>("old", "/kept", other), 2);
    EXPECT_EQ(db.read<std::int64_t>("new", "/new", windows), 3);
}

TEST_F(FieldStoreTest, PurgeTakesOldFieldsAndKeepsTheFreshOnesOfTheirRecord)
{
    const DBFamily windows{"windows"};
    db.write(std::string("old name"), "selected", "/folder", windows);
    clock->advance(91 * 86400.0);
    db.write(DBRect{1, 2, 3, 4}, "frame", "/folder", windows);
    // Age is judged per field: "selected" is 91 days old and goes, while "frame" was just written
    // and keeps the record alive.
    db.purge(90, windows);
    EXPECT_FALSE(db.read<std::string>("selected", "/folder", windows));
    EXPECT_EQ(db.read<DBRect>("frame", "/folder", windows), (DBRect{1, 2, 3, 4}));
    // Now "frame" is 91 days old too. The second purge takes the last field, and the record goes
    // with it.
    clock->advance(91 * 86400.0);
    db.purge(90, windows);
    EXPECT_FALSE(db.recordIDFor("/folder", *db.familyIDFor(windows)));
}

} // namespace
} // namespace tarnivo

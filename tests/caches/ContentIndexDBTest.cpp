/*
 * Runs ContentIndexDB against real SQLite files in a temporary folder and checks its schema,
 * journal mode, upserts, deletions, word lookups and refusals. Tests mostly write through one
 * ContentIndexDB, close it, and then judge the result through a second instance, the raw header
 * bytes or a separate SQLite connection. The inner scopes and one-statement temporaries matter:
 * their end closes the file, and several checks hold only after that close. One test also forks a
 * writer process and kills it in mid-work.
 */
#include "caches/ContentIndexDB.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnivo {
namespace {

using Row = ContentIndexFSItem;
using Error = ContentIndexDB::IndexError;

// The negative creation date lets a read-back show that dates keep their sign. The type is left at
// its default.
Row row(std::uint32_t id, std::uint32_t parent, const std::string& name)
{
    return Row{
        .fsid = id, .parentID = parent, .name = name, .creationDate = -5, .modificationDate = 7, .size = 42};
}

// A second, plain connection for looking at a file from outside.
struct Peek {
    // Without SQLITE_OPEN_CREATE, looking at a missing file doesn't bring it into being.
    explicit Peek(const std::filesystem::path& file)
    {
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Peek() { sqlite3_close(db); }
    // Gives the first column of the first row. A failed prepare, no row and a NULL all come back
    // as an empty string, so an empty result doesn't tell them apart.
    std::string text(const std::string& sql)
    {
        sqlite3_stmt* s = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return out;
    }
    // ASSERT_EQ returns only from this method: the test is marked as failed, but its caller goes
    // on.
    void exec(const std::string& sql)
    {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    }
    std::set<std::string> objects()
    {
        std::set<std::string> out;
        sqlite3_stmt* s = nullptr;
        // FTS5 keeps its data in shadow tables named after the virtual table, which the filter
        // leaves out. The name content_fts itself passes because the pattern needs at least one
        // more character; content_fts_vocab would be dropped and is let back in by name.
        sqlite3_prepare_v2(
            db,
            "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'content_fts_%' "
            "OR name = 'content_fts_vocab'",
            -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out.insert(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    sqlite3* db = nullptr;
};

// The first entry is the access time, the second the modification time. The 123 nanoseconds let a
// test see that not even the fraction of a second has moved.
void setOldModificationDate(const std::filesystem::path& file)
{
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 123}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

struct timespec modificationDate(const std::filesystem::path& file)
{
    struct stat st;
    stat(file.c_str(), &st);
    return st.st_mtim;
}

class ContentIndexDBTest : public ::testing::Test {
  protected:
    tarnivo::test::TempFolder folder;
    // The fixture doesn't create sub/folder, so a test that starts by opening the database relies
    // on ContentIndexDB to make the missing parents.
    std::filesystem::path file = folder.path / "sub" / "folder" / "cache.tncachedb";
};

TEST_F(ContentIndexDBTest, NewFileHasTheSchemaAndIsWALOnlyWhileOpen)
{
    {
        ContentIndexDB db(file);
        EXPECT_TRUE(std::filesystem::exists(file.string() + "-wal"));
        EXPECT_TRUE(std::filesystem::exists(file.string() + "-shm"));
    }
    // The scope above has closed the only connection, so the side files must be gone and the main
    // file must be complete by itself.
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm"));
    const auto header = tarnivo::testing::readBytes(file);
    // Byte 18 of a SQLite header is the write version: 1 stands for a rollback journal, 2 for WAL.
    EXPECT_EQ(header.at(18), 1) << "journal left in WAL mode";
    Peek peek(file);
    EXPECT_EQ(peek.objects(),
              (std::set<std::string>{"table fsitem", "index fsitem_lookup", "table content_fts",
                                     "table content_fts_vocab", "table meta"}));
    EXPECT_EQ(peek.text("PRAGMA user_version;"), "1");
    // 2 is incremental auto-vacuum. It has to be chosen before the first table is created, which
    // is why it is checked on a new file.
    EXPECT_EQ(peek.text("PRAGMA auto_vacuum;"), "2");
    EXPECT_NE(peek.text("SELECT sql FROM sqlite_master WHERE name = 'content_fts'").find("detail = column"),
              std::string::npos);
    EXPECT_TRUE(ContentIndexDB::looksLikeSQLiteFile(file));
}

// A close may only take the side files away when no one else uses them, since the other
// connection's committed rows may still live in the WAL alone.
TEST_F(ContentIndexDBTest, SideFilesInUseByAnotherConnectionStay)
{
    {
        // The temporary is destroyed at the end of the statement, so the next open meets a closed
        // file with a current schema.
        ContentIndexDB(file).upsertFSItem(row(1, 0, "a"));
    }
    auto db = std::make_unique<ContentIndexDB>(file);
    db->upsertFSItem(row(3, 0, "c")); // a current file turns to WAL at its first change
    Peek other(file);
    other.exec(
        "INSERT INTO fsitem (id, parent, name, type, ctime, mtime, size) VALUES (2, 0, 'b', 1, 0, 0, 0);");
    db->close();
    EXPECT_TRUE(std::filesystem::exists(file.string() + "-wal"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + "-shm"));
    EXPECT_EQ(other.text("SELECT name FROM fsitem WHERE id = 2"), "b");
}

// Changing the journal mode rewrites the header. A current file therefore stays as it is while it
// is only read, turns to WAL at the first write and turns back on close.
TEST_F(ContentIndexDBTest, ACurrentFileChangesJournalModeOnlyWhenChanged)
{
    {
        ContentIndexDB(file).upsertFSItem(row(1, 0, "a"));
    }
    ContentIndexDB db(file);
    EXPECT_TRUE(db.fsItem(1));
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal")) << "a reading open switched to WAL";
    db.upsertFSItem(row(2, 0, "b"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + "-wal"));
    db.close();
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    EXPECT_EQ(tarnivo::testing::readBytes(file).at(18), 1) << "journal left in WAL mode";
}

TEST_F(ContentIndexDBTest, ReadingLeavesTheModificationDate)
{
    {
        ContentIndexDB(file).upsertFSItem(row(1, 0, "a"));
    }
    // Set after the scope above has closed the file, because the close itself may write.
    setOldModificationDate(file);
    // The header's change counter (bytes 24 to 27) moves with every commit.
    const auto changeCounter = [this] {
        const auto header = tarnivo::testing::readBytes(file);
        return std::vector<std::uint8_t>(header.begin() + 24, header.begin() + 28);
    };
    // The counter is compared as well as the date, so a commit would show even if the file's date
    // were put back afterwards.
    const auto counterBefore = changeCounter();
    {
        ContentIndexDB db(file);
        EXPECT_TRUE(db.fsItem(1));
        EXPECT_EQ(db.children(0).size(), 1u);
    }
    EXPECT_EQ(changeCounter(), counterBefore) << "a reading open committed a write";
    EXPECT_EQ(modificationDate(file).tv_sec, 1000000000);
    EXPECT_EQ(modificationDate(file).tv_nsec, 123);
    {
        ContentIndexDB(file).upsertFSItem(row(2, 0, "b"));
    }
    // The counterpart: a real write does move the date, so the checks above are able to fail.
    EXPECT_NE(modificationDate(file).tv_sec, 1000000000);
}

TEST_F(ContentIndexDBTest, OtherSchemaVersionsAreRebuilt)
{
    {
        ContentIndexDB db(file);
        db.upsertFSItem(row(1, 0, "a"));
    }
    {
        // Version 2 is higher than the 1 a new file gets, so the rebuild isn't limited to older
        // files. The temporary Peek closes before the next open.
        Peek(file).exec("PRAGMA user_version = 2;");
    }
    {
        ContentIndexDB db(file);
        EXPECT_FALSE(db.fsItem(1));
        // Written after the rebuild and read back by the last open: a file rebuilt once must carry
        // the current version and not be emptied again.
        db.upsertFSItem(row(1, 0, "kept"));
    }
    EXPECT_EQ(Peek(file).text("PRAGMA user_version;"), "1");
    ContentIndexDB db(file);
    EXPECT_EQ(db.fsItem(1)->name, "kept");
}

TEST_F(ContentIndexDBTest, ItemsUpsertByIDAndStayUniqueByParentAndName)
{
    ContentIndexDB db(file);
    EXPECT_EQ(db.nextFSItemID(), 1u);
    db.upsertFSItem(row(1, 0, "a"));
    db.upsertFSItem(row(2, 0, "b"));
    db.upsertFSItem(row(7, 2, "c"));
    // One above the highest ID in use: after 1, 2 and 7 it is 8. The gap from 3 to 6 is not
    // filled.
    EXPECT_EQ(db.nextFSItemID(), 8u);
    try {
        // ID 9 is free, but parent 0 already has an "a" under ID 1. The upsert gives way only on
        // the ID, so the clash of parent and name surfaces as an SQL error.
        db.upsertFSItem(row(9, 0, "a"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::sql);
        EXPECT_NE(std::string(e.what()).find("ContentIndex DB SQL failed: "), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(" in: INSERT INTO fsitem"), std::string::npos);
    }
    // The same ID overwrites the row, which is how a rename is stored.
    db.upsertFSItem(row(1, 0, "renamed"));
    const auto read = db.fsItem(1);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "renamed");
    EXPECT_EQ(read->creationDate, -5);
    EXPECT_EQ(read->size, 42);
    // Item 7 goes along because its parent is 2; item 1 is only a sibling and stays.
    db.deleteSubtree(2);
    EXPECT_FALSE(db.fsItem(7));
    EXPECT_FALSE(db.fsItem(2));
    EXPECT_TRUE(db.fsItem(1));
}

TEST_F(ContentIndexDBTest, DocumentRowsAndFragments)
{
    ContentIndexDB db(file);
    db.indexDocument(1, {{"abc", 1}, {"abxc", 0}, {"zzz", 3}});
    db.indexDocument(2, {{"other", 1}});
    EXPECT_EQ(db.matchIDsOnly("\"zzz\""), std::vector<std::uint32_t>{1});
    // The number beside a word may be 0; the word is found all the same.
    EXPECT_EQ(db.matchIDsOnly("\"abxc\""), std::vector<std::uint32_t>{1});
    // Indexing replaces all former words of a document, so an empty set clears them.
    db.indexDocument(2, {});
    EXPECT_TRUE(db.matchIDsOnly("\"other\"").empty());

    // A fragment matches anywhere in a word and ignores case, so "BX" finds "abxc". The wildcards
    // of LIKE count as plain characters: as a pattern "a_c" would find "abc", here it finds
    // nothing.
    const struct {
        const char* fragment;
        std::vector<std::string> terms;
    } cases[] = {
        {"b", {"abc", "abxc"}}, {"a_c", {}}, {"a%c", {}}, {"%", {}}, {"_", {}}, {"\\", {}}, {"BX", {"abxc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.words(c.fragment), c.terms) << c.fragment;
}

// Each case looks up "ab" before its change and again after it, so an answer from words kept too
// long would show. The second lookup is in capitals, and a third one after reopening checks what
// reached the file.
TEST_F(ContentIndexDBTest, EveryChangeOfTheWordsReachesTheNextFragmentLookup)
{
    using Terms = std::vector<std::string>;
    using Change = std::function<void(std::unique_ptr<ContentIndexDB>&)>;
    const std::filesystem::path older = folder.path / "older.tncachedb";
    const struct {
        const char* change;
        Change apply;
        Terms after;
    } cases[] = {
        {"a new document", [](auto& db) { db->indexDocument(3, {{"abq", 1}}); }, {"abc", "abq", "abz"}},
        {"new words of a document", [](auto& db) { db->indexDocument(1, {{"abd", 1}}); }, {"abd", "abz"}},
        {"a removed folder", [](auto& db) { db->deleteSubtree(1); }, {"abz"}},
        {"everything removed", [](auto& db) { db->deleteAll(); }, {}},
        {"a document in a batch",
         [](auto& db) {
             // The batch is left open on purpose of the case: the lookup must see this
             // connection's own pending words, and destroying the database must still commit them,
             // since the reopened file is expected to hold "abq".
             db->beginBatch();
             db->indexDocument(3, {{"abq", 1}});
         },
         {"abc", "abq", "abz"}},
        {"another connection's document",
         [this](auto&) { ContentIndexDB(file).indexDocument(3, {{"abq", 1}}); },
         {"abc", "abq", "abz"}},
        {"a write from another connection left open",
         [this](auto& db) {
             ContentIndexDB other(file);
             other.beginBatch();
             other.indexDocument(3, {{"abq", 1}});
             // The other connection has written but not committed, so this one must still see the
             // last committed state.
             EXPECT_EQ(db->words("ab"), (Terms{"abc", "abz"})) << "uncommitted words seen";
             other.endBatch();
         },
         {"abc", "abq", "abz"}},
        {"an older copy of the file put back",
         [&](auto& db) {
             // Closed first, so that the copy of the main file holds everything and nothing is
             // left in a WAL.
             db.reset();
             std::filesystem::copy_file(file, older, std::filesystem::copy_options::overwrite_existing);
             db = std::make_unique<ContentIndexDB>(file);
             db->indexDocument(3, {{"abq", 1}});
             EXPECT_EQ(db->words("ab").size(), 3u);
             db.reset();
             std::filesystem::rename(older, file);
             // The path is the same but the content is older, so "abq" must be gone: words can't
             // be carried over from the file that had this name before.
             db = std::make_unique<ContentIndexDB>(file);
         },
         {"abc", "abz"}},
    };
    for (const auto& c : cases) {
        // Does nothing in the first case, where no file exists yet. Later the former case has
        // closed all its connections, so there are no side files to remove.
        std::filesystem::remove(file);
        auto db = std::make_unique<ContentIndexDB>(file);
        db->upsertFSItem(row(1, 0, "folder"));
        db->upsertFSItem(row(2, 0, "file"));
        db->indexDocument(1, {{"abc", 1}});
        db->indexDocument(2, {{"abz", 1}, {"other", 1}});
        EXPECT_EQ(db->words("ab"), (Terms{"abc", "abz"})) << c.change;
        c.apply(db);
        EXPECT_EQ(db->words("AB"), c.after) << c.change;
        db.reset();
        EXPECT_EQ(ContentIndexDB(file).words("ab"), c.after) << c.change << ", after reopening";
    }
}

// Parent links come from a file and can form loops; the walk down must end when it meets an item
// again.
TEST_F(ContentIndexDBTest, SubtreeDeletionEndsOnLoopingParentLinks)
{
    ContentIndexDB db(file);
    // 1 and 2 are each other's parent, 3 sits below them, 4 is its own parent, 5 is elsewhere.
    for (const Row& r : {row(1, 2, "a"), row(2, 1, "b"), row(3, 2, "c"), row(4, 4, "d"), row(5, 0, "e")}) {
        // Item 1 names parent 2 before 2 exists, so an insert must not demand a stored parent.
        db.upsertFSItem(r);
        db.indexDocument(r.fsid, {{"word", 1}});
    }
    // From 1 the walk reaches 2, and from 2 both 3 and 1 again; 4 leads straight back to itself.
    db.deleteSubtree(1);
    db.deleteSubtree(4);
    for (std::uint32_t gone : {1u, 2u, 3u, 4u})
        EXPECT_FALSE(db.fsItem(gone)) << gone;
    EXPECT_TRUE(db.fsItem(5));
    // The items' words have to go with them, which leaves only document 5 under "word".
    EXPECT_EQ(db.matchIDsOnly("\"word\""), std::vector<std::uint32_t>{5});
}

// "common" is part of every version the child writes. It could only vanish if removing the old
// words and adding the new ones were separate commits and the kill fell between them.
TEST_F(ContentIndexDBTest, ReindexingSurvivesAWriterKilledAtAnyMoment)
{
    for (int round = 0; round < 20; ++round) {
        {
            // This connection is closed before the fork, since a SQLite connection must not be
            // carried into a child process.
            ContentIndexDB db(file);
            db.upsertFSItem(row(1, 0, "doc"));
            db.indexDocument(1, {{"common", 1}});
        }
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ContentIndexDB db(file);
            const char go = 'x';
            // Sent once the child's database is open, so that the parent times its kill from
            // there. _exit leaves without running the test program's own cleanup in the child.
            if (write(ready[1], &go, 1) != 1)
                _exit(1);
            // Runs until the kill. The second word alternates so that each pass changes the
            // document.
            for (bool even = true;; even = !even)
                db.indexDocument(1, {{"common", 1}, {even ? "even" : "odd", 1}});
        }
        char go;
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        close(ready[1]);
        // Waits 500 to 2250 microseconds in steps of 250, so the kills fall at different points of
        // the write: round 0 waits 500, round 7 waits 2250, round 8 starts over.
        usleep(500 + 250 * (round % 8));
        kill(child, SIGKILL);
        // The child must be gone, and its file locks with it, before the file is opened again.
        waitpid(child, nullptr, 0);
        ContentIndexDB db(file);
        EXPECT_EQ(db.matchIDsOnly("\"common\""), std::vector<std::uint32_t>{1}) << "round " << round;
    }
}

// An unset key reads as absent, not as an empty string, and setting a key twice replaces its
// value.
TEST_F(ContentIndexDBTest, MetaValues)
{
    ContentIndexDB db(file);
    EXPECT_FALSE(db.meta("documentInfo"));
    db.setMeta("documentInfo", "{\"a\":1}");
    db.setMeta("documentInfo", "{\"a\":2}");
    EXPECT_EQ(db.meta("documentInfo"), "{\"a\":2}");
}

TEST_F(ContentIndexDBTest, ClosedFileFailsAndReadsAbsent)
{
    ContentIndexDB db(file);
    db.close();
    // A second close does nothing.
    db.close();
    // Looking up a single item on a closed database reads as absent while the other calls throw,
    // so an absent item is no proof that it isn't stored.
    EXPECT_FALSE(db.fsItem(1));
    EXPECT_THROW(db.upsertFSItem(row(1, 0, "a")), Error);
    EXPECT_THROW(db.children(0), Error);
    EXPECT_THROW(db.matchIDsOnly("\"a\""), Error);
}

TEST_F(ContentIndexDBTest, HeaderTest)
{
    std::filesystem::create_directories(file.parent_path());
    const auto empty = folder.path / "empty", short15 = folder.path / "short";
    tarnivo::testing::writeBytes(empty, {});
    // SQLite's signature has 16 bytes, the last one a NUL. These are the first 15, so a mere
    // prefix must not pass.
    tarnivo::testing::writeBytes(short15,
                                 {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3'});
    EXPECT_FALSE(ContentIndexDB::looksLikeSQLiteFile(empty));
    EXPECT_FALSE(ContentIndexDB::looksLikeSQLiteFile(short15));
    EXPECT_FALSE(ContentIndexDB::looksLikeSQLiteFile(folder.path / "missing"));
    // A FIFO under a cache's name is never opened (an open would wait for a writer), a folder never read.
    const auto fifo = folder.path / "planted.tncachedb";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ContentIndexDB::looksLikeSQLiteFile(fifo));
    EXPECT_FALSE(ContentIndexDB::looksLikeSQLiteFile(folder.path));
}

TEST_F(ContentIndexDBTest, UntrustedSchemaCannotReachTheFullTextTable)
{
    {
        ContentIndexDB db(file);
    }
    {
        // The trigger would empty the full-text table at the next item insert. It is stored in the
        // file's own schema, so the file has to be refused on opening, before any insert can fire
        // it.
        Peek(file).exec("CREATE TRIGGER wipe AFTER INSERT ON fsitem BEGIN DELETE FROM content_fts; END;");
    }
    try {
        ContentIndexDB db(file);
        FAIL() << "a file whose schema reaches the full-text table from a trigger was opened";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("unsafe use"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace tarnivo

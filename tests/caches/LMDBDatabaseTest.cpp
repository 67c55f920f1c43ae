/*
 * Checks the C++ layer over LMDB: typed reads and writes, batches, statistics, prefix scans,
 * cursors and the mapping of return codes to error kinds. Most tests call open(), which creates an
 * environment in a temporary folder and returns one named database in it, then compare results or
 * pass a failing call to kindOf. Values and keys pass through the DataConvertible encodings, and a
 * batch runs as one transaction.
 */
#include "caches/LMDBDatabase.h"
#include "caches/LMDBCursor.h"
#include "caches/LMDBEnvironment.h"
#include "caches/LMDBError.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

#include <lmdb.h>

namespace tarnivo::lmdb {
namespace {

using Bytes = std::vector<std::uint8_t>;
using EF = Environment::Flags;

class LMDBDatabaseTest : public ::testing::Test {
  protected:
    // With noSubDir the path names the data file itself and not a directory. With noLock LMDB does
    // no locking of its own, so the caller must keep writers and readers apart. A small mapSize
    // lets a test fill the store on purpose.
    std::shared_ptr<Database> open(std::optional<std::int64_t> mapSize = std::nullopt, EF extra = EF::none)
    {
        env = Environment::make((folder.path / "store").string(), EF::noSubDir | EF::noLock | extra, 32,
                                std::nullopt, mapSize);
        return env->openDatabase(std::string("SimpleLMDB"), Database::Flags::create);
    }
    LMDBError::Kind kindOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const LMDBError& e) {
            return e.kind();
        }
        // ADD_FAILURE records the failure without returning, so the helper can still hand back a
        // value; FAIL would not compile in a function that returns one. Exceptions of other types
        // pass through to the test.
        ADD_FAILURE() << "no error thrown";
        return LMDBError::Kind::problem;
    }

    tarnivo::test::TempFolder folder;
    std::shared_ptr<Environment> env;
};

TEST_F(LMDBDatabaseTest, GetPutDeleteAndExists)
{
    auto db = open();
    EXPECT_FALSE(db->get<Bytes>(std::string("missing")));
    EXPECT_FALSE(db->exists(std::string("missing")));
    db->put(Bytes{1, 2, 3}, std::string("k"), Database::PutFlags::none);
    // A value of the wrong size reads as absent, just like a missing key, so a caller can't tell
    // the two apart by get alone.
    EXPECT_FALSE(db->get<std::uint32_t>(std::string("k"))); // 3 bytes are no 32-bit integer
    EXPECT_EQ(db->get<Bytes>(std::string("k")), (Bytes{1, 2, 3}));
    db->deleteValue(std::string("k"));
    db->deleteValue(std::string("never stored"));
    EXPECT_FALSE(db->exists(std::string("k")));
}

TEST_F(LMDBDatabaseTest, BatchedPutsAreAllOrNothing)
{
    auto db = open();
    // Values come first and keys second, and they are paired up to the shorter list: "3" has no
    // key and is ignored.
    db->put(std::vector<std::string>{"a", "b", "c"}, std::vector<std::string>{"1", "2"},
            Database::PutFlags::none);
    EXPECT_EQ(db->count(), 2);
    // LMDB refuses an empty key. The pair before it, value "x" under key "3", was valid but must
    // vanish with the failed batch.
    EXPECT_EQ(kindOf([&] {
                  db->put(std::vector<std::string>{"x", "y"}, std::vector<std::string>{"3", ""},
                          Database::PutFlags::none);
              }),
              LMDBError::Kind::badValueSize);
    EXPECT_FALSE(db->exists(std::string("3")));
    EXPECT_EQ(kindOf([&] { db->put(std::string("v"), std::string(""), Database::PutFlags::none); }),
              LMDBError::Kind::badValueSize);
    // Group and key are joined without a separator: "W" and "abc" become 57 61 62 63.
    db->put(std::vector<ValueGroupKey>{{Bytes{9}, "W", "abc"}}, Database::PutFlags::none);
    EXPECT_EQ(db->get<Bytes>(Bytes{0x57, 0x61, 0x62, 0x63}), Bytes{9});
}

TEST_F(LMDBDatabaseTest, KeyLimitIs511Bytes)
{
    auto db = open();
    db->put(std::string("v"), std::string(511, 'k'), Database::PutFlags::none);
    EXPECT_EQ(db->get<std::string>(std::string(511, 'k')), "v");
    EXPECT_EQ(kindOf([&] { db->put(std::string("v"), std::string(512, 'k'), Database::PutFlags::none); }),
              LMDBError::Kind::badValueSize);
}

TEST_F(LMDBDatabaseTest, FullMapIsReportedAndStoresNothing)
{
    // A 256 KiB value can't fit a 64 KiB map. The single put reports this as badTransaction and
    // the batch put as mapFull, so code that reacts to a full store has to expect both kinds.
    auto db = open(64 * 1024);
    const Bytes big(256 * 1024, 7);
    EXPECT_EQ(kindOf([&] { db->put(big, std::string("big"), Database::PutFlags::none); }),
              LMDBError::Kind::badTransaction);
    EXPECT_EQ(kindOf([&] {
                  db->put(std::vector<Bytes>{big}, std::vector<std::string>{"big"}, Database::PutFlags::none);
              }),
              LMDBError::Kind::mapFull);
    EXPECT_FALSE(db->exists(std::string("big")));
}

TEST_F(LMDBDatabaseTest, ReadOnlyEnvironmentRefusesWrites)
{
    open()->put(std::string("v"), std::string("k"), Database::PutFlags::none);
    // LMDB must not have the same file open twice in one process, so the fixture's environment is
    // released before the read-only one opens.
    env.reset();
    auto ro = Environment::make((folder.path / "store").string(), EF::noSubDir | EF::noLock | EF::readOnly, 32,
                                std::nullopt, std::nullopt);
    // The create flag does no harm here because the database already exists. Opening "Other" below
    // would need a write, and so it fails.
    auto db = ro->openDatabase(std::string("SimpleLMDB"), Database::Flags::create);
    EXPECT_EQ(kindOf([&] { db->put(std::string("w"), std::string("k2"), Database::PutFlags::none); }),
              LMDBError::Kind::accessViolation);
    // Unlike put, deleting in a read-only environment raises no error; the value is simply still
    // there.
    db->deleteValue(std::string("k"));
    EXPECT_EQ(db->get<std::string>(std::string("k")), "v");
    EXPECT_EQ(kindOf([&] { ro->openDatabase(std::string("Other"), Database::Flags::create); }),
              LMDBError::Kind::accessViolation);
}

TEST_F(LMDBDatabaseTest, StatsEmptyAndDrop)
{
    auto db = open();
    const Stats st = db->stats();
    EXPECT_EQ(st.entries, 0);
    // An empty LMDB tree has no root page yet, hence depth 0.
    EXPECT_EQ(st.depth, 0u);
    EXPECT_GT(st.pageSize, 0u);
    db->put(std::string("v"), std::string("k"), Database::PutFlags::none);
    EXPECT_EQ(db->underestimatedCount(), 1);
    // empty() removes the entries but leaves the database usable, as the count after it shows;
    // drop() comes last.
    db->empty();
    EXPECT_EQ(db->count(), 0);
    db->drop();
}

TEST_F(LMDBDatabaseTest, MissingFolderIsENOENT)
{
    try {
        // LMDB creates the data file but not a missing parent folder. The system's error has no
        // kind of its own, so the return code is what identifies it.
        Environment::make((folder.path / "no" / "store").string(), EF::noSubDir | EF::noLock, 32, std::nullopt,
                          std::nullopt);
        FAIL();
    } catch (const LMDBError& e) {
        EXPECT_EQ(e.kind(), LMDBError::Kind::other);
        EXPECT_EQ(e.returnCode(), ENOENT);
    }
}

TEST(LMDBError, MapsReturnCodes)
{
    // LMDB's own errors are negative, while positive codes are the system's errno values. A code
    // without a matching kind, such as -30779, becomes other, and returnCode keeps the number.
    const struct {
        int code;
        LMDBError::Kind kind;
    } cases[] = {{28, LMDBError::Kind::outOfDiskSpace}, {12, LMDBError::Kind::outOfMemory},
                 {-30792, LMDBError::Kind::mapFull},    {-30779, LMDBError::Kind::other},
                 {-30799, LMDBError::Kind::keyExists},  {13, LMDBError::Kind::accessViolation}};
    for (const auto& c : cases) {
        EXPECT_EQ(LMDBError(c.code).kind(), c.kind) << c.code;
        EXPECT_EQ(LMDBError(c.code).returnCode(), c.code);
    }
}

TEST_F(LMDBDatabaseTest, BatchScanResumesAfterTheLastKey)
{
    auto db = open();
    for (const char* k : {"C1", "F1", "F2", "W1"})
        db->put(std::string(k) + "-value", std::string(k), Database::PutFlags::none);
    const Bytes prefix = asData(std::string("F"));
    // The position is held by the caller: an empty lastKey starts at the prefix, and each call
    // moves it on to where the next one resumes.
    Bytes lastKey;
    auto batch = db->nextKeyValueBatch(lastKey, prefix, 1);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->at(0).first, "F1");
    EXPECT_EQ(batch->at(0).second, asData(std::string("F1-value")));
    batch = db->nextKeyValueBatch(lastKey, prefix, 1);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->at(0).first, "F2");
    // The scan steps from F2 to W1, sees that the prefix no longer matches and returns nothing.
    // lastKey still moves to W1, so a repeated call ends too instead of starting over.
    EXPECT_FALSE(db->nextKeyValueBatch(lastKey, prefix, 1));
    EXPECT_EQ(lastKey, asData(std::string("W1")));
    EXPECT_FALSE(db->nextKeyValueBatch(lastKey, prefix, 1));

    // A batch size of 0 returns nothing and leaves lastKey untouched.
    Bytes fresh;
    EXPECT_FALSE(db->nextKeyValueBatch(fresh, prefix, 0));
    EXPECT_TRUE(fresh.empty());
    EXPECT_FALSE(db->nextKeyValueBatch(fresh, Bytes{}, 10)); // LMDB cannot position at an empty key
}

TEST_F(LMDBDatabaseTest, BatchScanInBatchesAndSkipsBadUTF8)
{
    auto db = open();
    // lastKey is an in-out argument and needs an lvalue; dereferencing the temporary pointer
    // supplies one that lives until the statement ends.
    EXPECT_FALSE(db->nextKeyValueBatch(*std::make_unique<Bytes>(), asData(std::string("F")), 2500));
    std::vector<std::string> keys;
    for (int i = 0; i < 6000; ++i)
        keys.push_back("F" + std::to_string(i));
    db->put(std::vector<std::string>(keys.size(), "v"), keys, Database::PutFlags::none);
    // 0xFF never occurs in UTF-8 and sorts after the digits, so this key comes last in the prefix.
    // It is skipped, which leaves 6000 keys in batches of 2500, 2500 and 1000.
    db->put(std::string("v"), Bytes{'F', 0xFF}, Database::PutFlags::none);
    Bytes lastKey;
    std::vector<std::size_t> sizes;
    while (auto batch = db->nextKeyValueBatch(lastKey, asData(std::string("F")), 2500))
        sizes.push_back(batch->size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2500, 2500, 1000}));
}

TEST_F(LMDBDatabaseTest, Cursors)
{
    auto db = open();
    EXPECT_FALSE(db->cursor()->next());
    for (const char* k : {"C1", "F", "F1", "W1"})
        db->put(std::string("v"), std::string(k), Database::PutFlags::none);
    auto cursor = db->makeIterator();
    int n = 0;
    while (cursor->next())
        ++n;
    EXPECT_EQ(n, 4);
    // Once at the end, a cursor stays there and doesn't wrap around to the first key.
    EXPECT_FALSE(cursor->next());
    // A key equal to the prefix counts as a match; the cursor then stops before W1.
    auto prefixed = db->keyPrefixCursor("F");
    EXPECT_EQ(prefixed->next(), "F");
    EXPECT_EQ(prefixed->next(), "F1");
    EXPECT_FALSE(prefixed->next());
}

} // namespace
} // namespace tarnivo::lmdb

/*
 * Runs a key-value store against real files in temporary folders and checks both its answers and
 * the files it leaves behind. Values are addressed by a group such as "W" plus a key, and
 * numbering runs separately in each group. Compaction writes a copy beside the target path and
 * then renames it into place, so the cases look at the file's size, the copy and whether the store
 * is open afterwards. Opening claims the file until close(), against stores in this process and in
 * others.
 */
#include "caches/SimpleLMDB.h"

#include "caches/LMDBError.h"

#include "tests/caches/CacheTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace tarnivo {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SimpleLMDB, ClosedStoreReadsNothingAndWritesNothing)
{
    SimpleLMDB store;
    EXPECT_FALSE(store.get<Bytes>("W", "abc"));
    store.put(std::string("v"), "W", "abc");
    store.deleteKey("W", "abc");
    int calls = 0;
    store.keyValuesWith("W", 10, [&](const std::string&, const Bytes&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(SimpleLMDB, GroupsKeysCountersAndScans)
{
    tarnivo::test::TempFolder folder;
    SimpleLMDB store;
    store.open(folder.path / "new.tncache", false);
    EXPECT_TRUE(std::filesystem::exists(folder.path / "new.tncache"));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "new.tncache-lock"));
    EXPECT_EQ(store.newAutoIncrementedID("F"), 1u);
    EXPECT_EQ(store.newAutoIncrementedID("F"), 2u);
    EXPECT_EQ(store.newAutoIncrementedID("G"), 1u);
    // The counter is an ordinary uint32 value in its group and holds the last number issued: two
    // calls on "F" leave 2, while "G" starts again at 1.
    EXPECT_EQ(store.get<std::uint32_t>("F", "private.lastAutoID"), 2u);

    store.put(std::string("value"), "W", "abc");
    std::vector<std::string> keys;
    store.keyValuesWith("W", 1, [&](const std::string& key, const Bytes& value) {
        keys.push_back(key);
        EXPECT_EQ(value, asData(std::string("value")));
    });
    // Scans pass the key with its group in front, so callers must strip the group themselves.
    EXPECT_EQ(keys, std::vector<std::string>{"Wabc"});

    // One more than UINT32_MAX would wrap to 0 and hand out used numbers again, so the call must
    // throw and leave the stored value alone.
    store.put(UINT32_MAX, "H", "private.lastAutoID");
    EXPECT_THROW(store.newAutoIncrementedID("H"), LMDBError);
    EXPECT_EQ(store.get<std::uint32_t>("H", "private.lastAutoID"), UINT32_MAX);
}

TEST(SimpleLMDB, CompactionShrinksTheFileAndKeepsItsContents)
{
    tarnivo::test::TempFolder folder;
    const auto file = folder.path / "Name.tncache";
    // The copy's suffix is the launch time in seconds after 978307200, here 12345. A store built
    // without a launch time adds no suffix.
    const auto launch = std::chrono::system_clock::time_point(std::chrono::seconds(978307200 + 12345));
    SimpleLMDB store(launch);
    EXPECT_EQ(store.compactionCopyPath(file), folder.path / "Name.db_tmp12345");
    EXPECT_EQ(SimpleLMDB().compactionCopyPath(file), folder.path / "Name.db_tmp");
    store.open(file, true);
    for (int i = 0; i < 3000; ++i)
        store.put(Bytes(200, static_cast<std::uint8_t>(i)), "W", std::to_string(i));
    for (int i = 0; i < 3000; i += 2)
        store.deleteKey("W", std::to_string(i));
    // LMDB keeps freed pages in the file for reuse, so the size taken after the deletes still
    // includes them and only compaction can lower it.
    const auto before = std::filesystem::file_size(file);
    store.compact(file);
    EXPECT_LT(std::filesystem::file_size(file), before);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "Name.db_tmp12345"));
    EXPECT_TRUE(store.isOpen());
    int count = 0;
    store.keyValuesWith("W", 2500, [&](const std::string& key, const Bytes& value) {
        // Dropping the leading "W" gives back i, from which the value is recomputed: "W257" must
        // hold 200 bytes of 1, since 257 wraps to 1 in a byte.
        const int i = std::stoi(key.substr(1));
        EXPECT_EQ(i % 2, 1);
        EXPECT_EQ(value, Bytes(200, static_cast<std::uint8_t>(i)));
        ++count;
    });
    EXPECT_EQ(count, 1500);
    store.put(std::string("after"), "D", "x");
    EXPECT_EQ(store.get<std::string>("D", "x"), "after");
}

TEST(SimpleLMDB, FailedReplacementIsReportedAndLeavesTheCopy)
{
    tarnivo::test::TempFolder folder;
    const auto file = folder.path / "c.tncache";
    SimpleLMDB store;
    store.open(file, true);
    store.put(std::string("v"), "W", "k");
    // Compacting onto a path whose name is taken by a folder cannot rename.
    const auto elsewhere = folder.path / "dir.tncache";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory(elsewhere / "occupied");
    EXPECT_THROW(store.compact(elsewhere), std::system_error);
    EXPECT_FALSE(store.isOpen());
    // The copy is named after the path passed to compact(), not after the open file, and it stays
    // on disk when the rename fails.
    EXPECT_TRUE(std::filesystem::exists(folder.path / "dir.db_tmp"));
}

TEST(SimpleLMDB, OneWriterPerFile)
{
    tarnivo::test::TempFolder folder;
    const auto file = folder.path / "busy.tncache";
    SimpleLMDB first;
    first.open(file, true);
    SimpleLMDB second;
    try {
        second.open(file, true);
        FAIL() << "a second store opened the same file";
    } catch (const LMDBError& e) {
        EXPECT_EQ(e.returnCode(), EWOULDBLOCK);
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos);
    }
    const pid_t child = fork();
    if (child == 0) {
        int status = 0;
        try {
            SimpleLMDB other;
            other.open(file, true);
            status = 1;
        } catch (const LMDBError&) {
            status = 0;
        }
        // _exit ends the child at once, so it neither runs on into the parent's remaining checks
        // nor runs exit handlers inherited from the test program.
        _exit(status);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another process opened a file held open";
    first.close();
    // The earlier failed open must leave the object usable, so the same store succeeds once the
    // first lets go.
    second.open(file, true);
    EXPECT_TRUE(second.isOpen());
}

} // namespace
} // namespace tarnivo

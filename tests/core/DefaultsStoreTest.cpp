/*
 * Drives DefaultsStore through real files: values are set, then flushed or left to the store's
 * destructor, and read back as raw JSON, through a second store or from another process. The store
 * keeps pending changes in memory over what the file holds, so many tests pair two stores on one
 * file, or pass an hour's write delay to decide themselves when the file changes. Others put
 * damaged, linked, locked or half-written files in the store's way and check the values, the log
 * and the copy of the bad file. A flush has to come before any look at the raw file while the
 * store is alive.
 */
#include "core/DefaultsStore.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/core/PlantedLocks.h"
#include "tests/core/SafetyLimit.h"

#if defined(__SANITIZE_THREAD__)
#define THREAD_SANITIZED
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define THREAD_SANITIZED
#endif
#endif

namespace tarnivo {

namespace {

// A store writes on a thread of its own, so a child forked from a test starts threads after a fork of a
// process with threads, which ThreadSanitizer does not follow (the plain and AddressSanitizer builds do).
bool forkedChildrenMayStartThreads()
{
#ifdef THREAD_SANITIZED
    return false;
#else
    return true;
#endif
}

using test::defaultsFile;
using test::fileJSON;

// A file that cannot be opened reads as an empty text, the same as an empty file.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and rewrites in place, so the inode stays and a symbolic link is followed, unlike the
// store's own writes, which rename a new file into place.
void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file left as it is for an hour, as a damaged one is, rather than one another program is writing.
void writeLongAgo(const std::filesystem::path& path, const std::string& text)
{
    writeText(path, text);
    // Sets access and modification time alike. A failed assertion leaves only this helper, which
    // is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    struct timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Counts the files renamed onto `file`: one for each write of the store.
class WriteCounter {
  public:
    explicit WriteCounter(const std::filesystem::path& file) : name(file.filename().string())
    {
        // The watch is on the folder, since a rename onto the file is reported there, and a folder
        // must exist to be watched. Renames made before this point are not counted, so a counter
        // is created ahead of the store.
        std::filesystem::create_directories(file.parent_path());
        watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(watch, file.parent_path().c_str(), IN_MOVED_TO);
    }
    ~WriteCounter() { ::close(watch); }
    int writes()
    {
        // The kernel fills the buffer with inotify_event records, so it needs their alignment to
        // be read through the cast pointer.
        alignas(inotify_event) char buffer[4096];
        // The descriptor is non-blocking: once the queue is drained read returns -1 and the loop
        // ends. The total is kept between calls, so a second call answers with all writes so far,
        // not with the new ones.
        for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                counted += event->len && name == event->name;
                // Records vary in length, as the name that follows the header is padded to len
                // bytes; stepping by the header alone would land inside a name.
                at += sizeof(inotify_event) + event->len;
            }
        return counted;
    }

  private:
    std::string name;
    int watch = -1;
    int counted = 0;
};

// A store whose writes wait for a flush, so a test sees what is written when.
constexpr std::chrono::milliseconds untilFlushed = std::chrono::hours(1);

} // namespace

class DefaultsStoreTest : public ::testing::Test {
  protected:
    // Counts lines, not occurrences, and reads the log from its start at every call. A log that
    // does not exist counts as 0. Within one test the log keeps growing over the cases, so callers
    // compare with an earlier count.
    int logLinesContaining(const std::string& text) const
    {
        std::ifstream in(xdg.dir("cache") / "tarnivo" / "Today's Log.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }

    test::ScopedXdg xdg; // the log goes here, never to the user's folders
    test::TempFolder folder;
};

TEST_F(DefaultsStoreTest, TypedValuesSurviveTheFileAndKeepTheirTypes)
{
    // Holds a zero byte and two bytes that never occur in UTF-8, so the data would not survive
    // being stored as plain JSON text.
    const DefaultsData bytes = {0, 1, 2, 0xfe, 0xff};
    {
        // No flush here: the end of the block destroys the writer, which writes what is pending
        // before the reader opens the file.
        DefaultsStore writer(defaultsFile(folder));
        EXPECT_TRUE(writer.set("flag", true));
        EXPECT_TRUE(writer.set("count", 42));
        EXPECT_TRUE(writer.set("negative", -7));
        EXPECT_TRUE(writer.set("size", 290.0));
        EXPECT_TRUE(writer.set("name", "in home"));
        EXPECT_TRUE(writer.setData("blob", bytes));
        EXPECT_TRUE(writer.set("list", DefaultsValue::array({"a", 2, false})));
        EXPECT_TRUE(writer.set("map", DefaultsValue{{"x", true}, {"y", DefaultsValue::binary({9, 8})}}));
    }
    DefaultsStore reader(defaultsFile(folder));
    EXPECT_TRUE(reader.boolValue("flag"));
    EXPECT_EQ(reader.integer("count"), 42);
    EXPECT_EQ(reader.integer("negative"), -7);
    EXPECT_TRUE(reader.object("count")->is_number_integer());
    EXPECT_TRUE(reader.object("size")->is_number_float()); // 290.0 does not come back as an integer
    EXPECT_DOUBLE_EQ(reader.doubleValue("size"), 290.0);
    EXPECT_EQ(reader.string("name"), "in home");
    EXPECT_EQ(reader.data("blob"), bytes);
    EXPECT_EQ(*reader.array("list"), DefaultsValue::array({"a", 2, false}));
    auto map = reader.dictionary("map");
    ASSERT_TRUE(map);
    EXPECT_EQ((*map)["y"], DefaultsValue::binary({9, 8}));

    // Mismatched reads answer false, 0 or absent.
    EXPECT_FALSE(reader.string("count"));
    EXPECT_FALSE(reader.data("name"));
    EXPECT_FALSE(reader.array("map"));
    EXPECT_FALSE(reader.dictionary("list"));
    EXPECT_EQ(reader.integer("name"), 0);
    EXPECT_EQ(reader.integer("size"), 290);
    EXPECT_EQ(reader.integer("flag"), 1);
    EXPECT_FALSE(reader.boolValue("missing"));
}

TEST_F(DefaultsStoreTest, RegisteredDefaultsAreReadButNeverWritten)
{
    DefaultsStore store(defaultsFile(folder));
    store.registerDefaults({{"registered", 5}, {"both", "registered"}});
    EXPECT_EQ(store.integer("registered"), 5);
    // storedObject leaves registered values out, while integer falls back on them; this pair of
    // checks tells the two layers apart.
    EXPECT_FALSE(store.storedObject("registered"));

    store.set("both", "stored");
    EXPECT_EQ(store.string("both"), "stored");
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(fileJSON(defaultsFile(folder)), (nlohmann::json{{"both", "stored"}}));

    store.removeObject("both");
    EXPECT_EQ(store.string("both"), "registered"); // the registered value shows again
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(fileJSON(defaultsFile(folder)), nlohmann::json::object());
}

TEST_F(DefaultsStoreTest, SeesChangesMadeThroughAnotherStoreOfTheSameFile)
{
    // With an hour's delay neither store writes by itself during the test, so each flush below
    // marks the exact moment the other store can see a change.
    DefaultsStore application(defaultsFile(folder), untilFlushed);
    DefaultsStore companion(defaultsFile(folder), untilFlushed);
    EXPECT_FALSE(companion.object("showInMenuBar"));

    application.set("showInMenuBar", true);
    EXPECT_TRUE(application.boolValue("showInMenuBar")); // at once, before it is written
    ASSERT_TRUE(application.flush());
    EXPECT_TRUE(companion.boolValue("showInMenuBar"));

    // A change not written yet stays on top of what the other store wrote meanwhile, and the last
    // change of a key is the one written.
    application.set("listTextSize", 13);
    companion.set("bringToFrontHotKey", false);
    ASSERT_TRUE(companion.flush());
    EXPECT_FALSE(application.boolValue("bringToFrontHotKey"));
    // boolValue answers false for a missing key too, so the check above alone would not show that
    // the companion's value arrived.
    EXPECT_TRUE(application.object("bringToFrontHotKey"));
    EXPECT_EQ(application.integer("listTextSize"), 13);
    application.set("showInMenuBar", false);
    application.set("listTextSize", 14);
    ASSERT_TRUE(application.flush());
    EXPECT_FALSE(companion.boolValue("showInMenuBar"));
    // Each write merges what the other wrote before.
    EXPECT_EQ(
        fileJSON(defaultsFile(folder)),
        (nlohmann::json{{"showInMenuBar", false}, {"bringToFrontHotKey", false}, {"listTextSize", 14}}));

    // A change the other store made and wrote after ours was made wins over ours.
    application.set("listTextSize", 15);
    companion.set("listTextSize", 16);
    ASSERT_TRUE(companion.flush());
    EXPECT_EQ(application.integer("listTextSize"), 16);
    // The flush succeeds without putting 15 back: the pending change was dropped when the later 16
    // was read from the file.
    ASSERT_TRUE(application.flush());
    EXPECT_EQ(fileJSON(defaultsFile(folder))["listTextSize"], 16);

    // A removed file counts as a change like any other: keys known only from it are gone at the
    // next read.
    std::filesystem::remove(defaultsFile(folder));
    EXPECT_FALSE(application.object("showInMenuBar"));
}

TEST_F(DefaultsStoreTest, ChangesAreWrittenTogetherOffTheCallersThreadAndAtTheEnd)
{
    const auto file = defaultsFile(folder);
    WriteCounter counter(file);
    {
        DefaultsStore store(file, untilFlushed);
        // Twenty changes fall on five keys, the last round being i = 15 to 19. key4 takes 4, 9, 14
        // and then 19, and only that last value may reach the file, in a single rename.
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(store.set("key" + std::to_string(i % 5), i));
        EXPECT_FALSE(std::filesystem::exists(file)); // nothing written by set itself
        EXPECT_EQ(store.integer("key4"), 19);
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(counter.writes(), 1);
        EXPECT_EQ(fileJSON(file),
                  (nlohmann::json{{"key0", 15}, {"key1", 16}, {"key2", 17}, {"key3", 18}, {"key4", 19}}));
        store.set("last", true); // written when the store goes
    }
    EXPECT_EQ(counter.writes(), 2);
    EXPECT_TRUE(DefaultsStore(file).boolValue("last"));

    // Without a flush the writer gets there by itself; synchronize() says when.
    DefaultsStore store(file, std::chrono::milliseconds(1));
    store.set("later", 1);
    bool told = false;
    // The loop is bound as the main queue before synchronize is called and is then run on this
    // thread until the completion has set told. Waiting without running the loop would leave
    // nothing here to carry out work queued for it.
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    store.synchronize([&] { told = true; });
    EXPECT_TRUE(loop->runUntil([&] { return told; }));
    MainQueue::unbind();
    EXPECT_EQ(fileJSON(file)["later"], 1);

    // The application's own store writes what is pending when the process exits.
    const auto standardFile = DefaultsStore::standard().fileURL();
    // A skip returns from the test at once, so this part stands last and the checks above have
    // already run.
    if (standardFile.empty())
        GTEST_SKIP() << "no settings folder";
    if (!forkedChildrenMayStartThreads())
        GTEST_SKIP() << "ThreadSanitizer: the write at exit is checked in the other builds";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's process id serves as the value because it differs from run to run, so a
        // number left by an earlier run is unlikely to satisfy the parent's check.
        DefaultsStore::standard().set("writtenAtExit", int(getpid()));
        // std::exit runs exit handlers and the destructors of static objects, which is where a
        // pending change can still be written; _exit would skip them.
        std::exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(DefaultsStore(standardFile).integer("writtenAtExit"), child);
}

TEST_F(DefaultsStoreTest, AnotherProcessReadsWhatWasWritten)
{
    if (!forkedChildrenMayStartThreads())
        GTEST_SKIP() << "ThreadSanitizer: checked in the other builds";
    DefaultsStore store(defaultsFile(folder));
    store.set("showInMenuBar", true);
    store.set("listTextSize", 14);
    ASSERT_TRUE(store.flush());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DefaultsStore other(defaultsFile(folder));
        bool ok = other.boolValue("showInMenuBar") && other.integer("listTextSize") == 14;
        ok = ok && other.set("fromChild", "yes") && other.flush();
        // _exit keeps the child from running the test's teardown, which would delete the folder
        // the parent still uses. It also skips the destructor of other, hence the explicit flush.
        // The exit code carries the result, as a failed expectation in the child would not reach
        // the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(store.string("fromChild"), "yes");
}

TEST_F(DefaultsStoreTest, ConcurrentWritersKeepEveryKeyAndAWholeFile)
{
    constexpr int writers = 4;
    constexpr int keysEach = 25;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            // Each store is destroyed when its thread's function ends, which writes whatever is
            // still pending. After the joins all 4 * 25 = 100 keys must therefore be in the file,
            // and a writer that replaced the file without merging would lose some.
            DefaultsStore store(defaultsFile(folder)); // one store per writer, as separate processes have
            for (int k = 0; k < keysEach; ++k)
                store.set("w" + std::to_string(w) + "k" + std::to_string(k), k);
        });
    }
    for (auto& t : threads)
        t.join();
    auto stored = fileJSON(defaultsFile(folder)); // throws if torn
    EXPECT_EQ(stored.size(), std::size_t(writers * keysEach));
    for (const auto& entry : std::filesystem::directory_iterator(defaultsFile(folder).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".defaults.json."), std::string::npos)
            << "temporary file left behind: " << entry.path();
}

TEST_F(DefaultsStoreTest, WritersKilledMidWriteLeaveNothingBehindTheNextWrite)
{
    const auto file = defaultsFile(folder);
    DefaultsStore store(file);
    store.set("kept", "yes");
    // One writer that died long ago, as a crash before the rename leaves it.
    writeText(file.parent_path() / ".defaults.json.Ab3xYz", "{}");
    // 64 KiB in each write gives the kill a longer stretch of writing to land in.
    const std::string big(64 * 1024, 'x');
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DefaultsStore writer(file);
            for (int i = 0;; ++i) {
                // The number at the end changes the value each time; an equal value would not be
                // written again, and the child would have nothing to be interrupted in.
                writer.set("big", big + std::to_string(i));
                writer.flush();
            }
        }
        // Between 2 ms (round 0) and 4.5 ms (round 5), so the kill falls at varying points of the
        // child's start and writes.
        usleep(2000 + 500 * (round % 6));
        kill(child, SIGKILL);
        // Waiting reaps the child and makes sure it is gone, along with any lock it held, before
        // the next round or the final write.
        waitpid(child, nullptr, 0);
    }
    EXPECT_TRUE(store.set("after", 1));
    EXPECT_TRUE(store.flush());
    std::vector<std::string> left;
    // rfind with position 0 tests for a prefix. The lock file, defaults.json.lock, has no leading
    // dot and so is not taken for a temporary.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(".defaults.json.", 0) == 0)
            left.push_back(entry.path().filename().string());
    // The message is built only when the check fails, so front() is not reached on an empty
    // vector.
    EXPECT_TRUE(left.empty()) << left.size() << " temporary files left, the first " << left.front();
    EXPECT_EQ(store.string("kept"), "yes");
    EXPECT_EQ(DefaultsStore(file).integer("after"), 1);
}

TEST_F(DefaultsStoreTest, DamagedFilesGiveUpOnlyWhatTheyLost)
{
    struct Case {
        const char* name;
        std::string text;
        nlohmann::json readable;
    };
    // 100,000 nested arrays would exhaust the stack of a parser that recurses without a limit. The
    // key before them must still be read.
    const std::string deep =
        R"({"keep": 1, "deep": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Values past what any setting takes are left out; a file past that is not read at all.
    const std::string tooLong(DefaultsStore::maxValueSize + 1, 'x');
    // The long text stands in three places: as a value, inside a nested list and as a key. Each
    // time the whole top-level entry is dropped, so nested goes too, while after, which follows
    // them, is kept.
    const std::string longValues = R"({"keep": 1, "broken": ")" + tooLong + R"(", "nested": {"a": [")" +
                                   tooLong + R"("]}, ")" + tooLong + R"(": 3, "after": 2})";
    std::string tooLarge = R"({"keep": 1, "pad": ")";
    // Pads the file to one byte past the limit: the opening is 20 bytes and the closing quote and
    // brace are 2, so the padding is the limit + 1 - 22. The text itself is valid JSON, leaving
    // size as the only ground for refusal.
    tooLarge += std::string(DefaultsStore::maxFileSize + 1 - tooLarge.size() - 2, 'x') + "\"}";
    const Case cases[] = {
        {"nested far too deep", deep, {{"keep", 1}}},
        {"values past the size limit", longValues, {{"keep", 1}, {"after", 2}}},
        {"a file past the size limit", tooLarge, nlohmann::json::object()},
        {"cut inside a string",
         R"({"keep": true, "size": 5, "nested": {"a": [1, 2]}, "broken": "hal)",
         {{"keep", true}, {"size", 5}, {"nested", {{"a", {1, 2}}}}}},
        {"cut inside a nested value", R"({"keep": 1, "nested": {"a": [1, 2)", {{"keep", 1}}},
        {"trailing garbage", R"({"keep": 1} xyz)", {{"keep", 1}}},
        {"not an object", R"([1, 2, 3])", nlohmann::json::object()},
        {"a bare scalar", R"(17)", nlohmann::json::object()},
        {"empty", "", nlohmann::json::object()},
        {"binary noise", "\x01\x02\xff{", nlohmann::json::object()},
    };
    int damagedFiles = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder caseFolder;
        ASSERT_NO_FATAL_FAILURE(writeLongAgo(defaultsFile(caseFolder), c.text));
        DefaultsStore store(defaultsFile(caseFolder));
        for (auto it = c.readable.begin(); it != c.readable.end(); ++it)
            EXPECT_EQ(store.object(it.key()), it.value()) << it.key();
        EXPECT_FALSE(store.object("broken"));
        // The copy holds the damaged text byte for byte, so nothing is lost when the next write
        // replaces the file. This goes for an empty file as well, which also counts as damaged.
        EXPECT_EQ(readText(store.badCopyURL()), c.text);
        EXPECT_EQ(logLinesContaining("Damaged defaults file"), ++damagedFiles); // one line per damaged file

        // The next write repairs the file and keeps what could be read.
        ASSERT_TRUE(store.set("added", true));
        ASSERT_TRUE(store.flush());
        // Compared as a whole with the file, so an entry that was dropped may not come back in
        // part either.
        auto repaired = c.readable;
        repaired["added"] = true;
        EXPECT_EQ(fileJSON(defaultsFile(caseFolder)), repaired);
    }
}

TEST_F(DefaultsStoreTest, KeysKnownBeforeTheFileWasDamagedAreKept)
{
    DefaultsStore store(defaultsFile(folder));
    store.set("first", 1);
    store.set("second", 2);
    ASSERT_TRUE(store.flush());
    // The text breaks off inside the third key: second is still readable, with a new value, while
    // first is missing and can come only from what the store already knew.
    ASSERT_NO_FATAL_FAILURE(writeLongAgo(defaultsFile(folder), R"({"second": 20, "thi)"));
    EXPECT_EQ(store.integer("second"), 20); // what the damaged file still shows wins
    EXPECT_EQ(store.integer("first"), 1);
    store.set("third", 3);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(fileJSON(defaultsFile(folder)), (nlohmann::json{{"first", 1}, {"second", 20}, {"third", 3}}));
}

TEST_F(DefaultsStoreTest, DataLooksLikeTaggedTextInTheFile)
{
    DefaultsStore store(defaultsFile(folder));
    // Empty data is a value of its own: it has to come back as zero bytes and not as absent.
    store.setData("empty", {});
    store.setData("three", {'a', 'b', 'c'});
    store.setData("four", {'a', 'b', 'c', 'd'});
    ASSERT_TRUE(store.flush());
    auto stored = fileJSON(defaultsFile(folder));
    // Base64 turns three bytes into four characters. Three bytes fill one group exactly; a fourth
    // byte opens a second group, which is padded with two equals signs.
    EXPECT_EQ(stored["three"], (nlohmann::json{{"$data", "YWJj"}}));
    EXPECT_EQ(stored["four"], (nlohmann::json{{"$data", "YWJjZA=="}}));
    DefaultsStore reader(defaultsFile(folder));
    EXPECT_EQ(reader.data("empty"), DefaultsData{});
    EXPECT_EQ(reader.data("four"), (DefaultsData{'a', 'b', 'c', 'd'}));

    // A tag that is not valid base64 stays a dictionary.
    writeText(defaultsFile(folder), R"({"odd": {"$data": "abc"}})");
    EXPECT_FALSE(reader.data("odd"));
    EXPECT_TRUE(reader.dictionary("odd"));
}

TEST_F(DefaultsStoreTest, AFailedWriteKeepsTheValueInMemoryAndSaysSo)
{
    // A regular file in place of a folder makes creating the settings folder fail, whatever the
    // user's permissions are.
    writeText(folder.path / "plain", "a file where the settings folder should be");
    DefaultsStore store(folder.path / "plain" / "defaults.json");
    EXPECT_TRUE(store.set("after", 2));
    EXPECT_FALSE(store.flush());
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(logLinesContaining("Could not write defaults file"), 1); // once, not at every try
    EXPECT_EQ(store.integer("after"), 2);
    // Once the folder can be made, storing the same value again writes it.
    std::filesystem::remove(folder.path / "plain");
    // An equal value is normally not written again. This one is still missing from the file, so it
    // must not be taken as already stored.
    EXPECT_TRUE(store.set("after", 2));
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(DefaultsStore(folder.path / "plain" / "defaults.json").integer("after"), 2);
}

TEST_F(DefaultsStoreTest, AWriteTheReaderWouldRefuseFailsAndChangesNothing)
{
    const std::string overLong(DefaultsStore::maxValueSize + 1, 'x');
    // Seven eighths of the value limit: a single such text is accepted, and four of them fit in
    // one file, but the fifth, stored as large4, takes the file past its own limit.
    const std::string large(DefaultsStore::maxValueSize * 7 / 8, 'y'); // under the value limit
    struct Case {
        const char* name;
        int largeTextsBefore; // stored first, each under the limit
        std::string key;
        DefaultsValue value;
    };
    const Case cases[] = {
        {"a text past the value limit", 0, "text", overLong},
        {"a key past the value limit", 0, overLong, 1},
        {"a text deep in a list", 0, "list", DefaultsValue::array({1, DefaultsValue::object({{"a", overLong}})})},
        {"data whose stored text is past the limit", 0, "data",
         DefaultsValue::binary(DefaultsData(DefaultsStore::maxValueSize, 7))},
        {"a file past the file limit", 4, "large4", large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder caseFolder;
        const auto file = defaultsFile(caseFolder);
        DefaultsStore store(file);
        ASSERT_TRUE(store.set("kept", "yes"));
        std::optional<std::string> earlier; // what the key held before, if a key that long can be stored
        // The over-long key cannot be given an earlier value, so for that case earlier stays empty
        // and the later reads must find nothing.
        if (c.key.size() <= DefaultsStore::maxValueSize) {
            earlier = "before";
            ASSERT_TRUE(store.set(c.key, *earlier));
        }
        for (int i = 0; i < c.largeTextsBefore; ++i)
            ASSERT_TRUE(store.set("large" + std::to_string(i), large));
        // Everything accepted so far has to be in the file before its text is taken, or the flush
        // after the refusal would write it and the comparison would fail.
        ASSERT_TRUE(store.flush());
        const std::string before = readText(file);
        const int refusals = logLinesContaining("more than");
        EXPECT_FALSE(store.set(c.key, c.value));
        EXPECT_EQ(logLinesContaining("more than"), refusals + 1);
        // Compared inside EXPECT_TRUE rather than with EXPECT_EQ, so a failure does not print the
        // very long texts.
        EXPECT_TRUE(store.string(c.key) == earlier);
        EXPECT_TRUE(store.flush());
        EXPECT_TRUE(readText(file) == before);
        DefaultsStore next(file);
        EXPECT_EQ(next.string("kept"), "yes");
        EXPECT_TRUE(next.string(c.key) == earlier);
        EXPECT_FALSE(std::filesystem::exists(next.badCopyURL()));
    }
}

TEST_F(DefaultsStoreTest, StoringTheValueAlreadyStoredWritesNothing)
{
    const auto file = defaultsFile(folder);
    DefaultsStore store(file);
    const std::vector<std::pair<std::string, DefaultsValue>> values{
        {"flag", false}, {"count", 3}, {"ratio", 0.5}, {"name", "text"},
        {"data", DefaultsValue::binary({1, 2})}, {"list", DefaultsValue::array({1, "a"})},
        {"dictionary", {{"a", {1, 2}}}}};
    for (const auto& [key, value] : values)
        ASSERT_TRUE(store.set(key, value));
    ASSERT_TRUE(store.flush());
    const auto inodeOf = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return st.st_ino; // every write renames a new file into place
    };
    const ino_t written = inodeOf();
    // This store has set nothing itself, so it can recognise equal values only by reading the
    // file.
    DefaultsStore other(file); // equal to what another process stored, too
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(store.set(key, value)) << key;
        EXPECT_TRUE(other.set(key, value)) << key;
    }
    EXPECT_TRUE(store.removeObject("never stored"));
    EXPECT_TRUE(store.flush());
    EXPECT_TRUE(other.flush());
    EXPECT_EQ(inodeOf(), written);
    EXPECT_TRUE(store.set("count", 4));
    EXPECT_TRUE(store.flush());
    // The new file is created while the old one is still in place, so the two have different inode
    // numbers and a single write is sure to show.
    EXPECT_NE(inodeOf(), written);
    EXPECT_EQ(DefaultsStore(file).integer("count"), 4);
}

TEST_F(DefaultsStoreTest, AFifoIsNeitherReadNorReplaced)
{
    const auto file = defaultsFile(folder);
    std::filesystem::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::int64_t read = -1;
    // Opening a FIFO for reading blocks until a writer opens it, so the store runs on a thread of
    // its own and this one keeps the time. read is a plain variable and is looked at only after
    // the join.
    std::thread reader([&] {
        DefaultsStore store(file);
        read = store.integer("count");
        EXPECT_TRUE(store.set("count", 2)); // kept in memory
        EXPECT_FALSE(store.flush());
        done = true;
    });
    // A reader stuck in open() is let go by a writer, so a failure ends the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + test::safetyLimit;
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
        // With O_NONBLOCK this open does not wait: it releases a blocked reader, or fails at once
        // if there is none. Without it the join below could hang.
        ADD_FAILURE() << "reading the settings waits on the FIFO";
        ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
    }
    reader.join();
    // 0 is the answer for a key that is not there; the initial -1 would mean the value was never
    // fetched.
    EXPECT_EQ(read, 0);
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

TEST_F(DefaultsStoreTest, ALinkedFileIsWrittenThroughTheLink)
{
    const auto file = defaultsFile(folder);
    const auto target = folder.path / "dotfiles" / "tarnivo.json";
    writeText(target, R"({"kept": 1})");
    std::filesystem::create_directories(file.parent_path());
    // A relative link is resolved from the folder that holds the link, not from the working
    // directory, so the store has to do the same to find the target.
    std::filesystem::create_symlink("../dotfiles/tarnivo.json", file);
    DefaultsStore store(file);
    ASSERT_TRUE(store.set("added", 2));
    ASSERT_TRUE(store.flush());
    // A rename onto the link's own path would put a regular file in its place and leave the target
    // with its old text.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(fileJSON(target), (nlohmann::json{{"kept", 1}, {"added", 2}}));
    EXPECT_EQ(DefaultsStore(file).integer("added"), 2);
}

TEST_F(DefaultsStoreTest, AFileRewrittenInPlaceIsReadAgainBeforeItIsJudged)
{
    const auto file = defaultsFile(folder);
    const std::string good = R"({"kept": "yes", "other": [1, 2, 3]})" "\n";
    writeText(file, good);
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // IN_CLOSE_NOWRITE reports the closing of a descriptor opened only for reading. The one below
    // is opened for writing and does not set it off, so the event means that somebody has read the
    // file.
    ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_CLOSE_NOWRITE), 0);
    // Another program truncates the file and writes it again; the store reads it between the two writes.
    int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    // Ten bytes end just after the opening quote of the first value, so the store meets a file
    // that looks damaged. This is in place before the store exists.
    ASSERT_EQ(::write(fd, good.data(), 10), 10);
    std::thread writer([&] {
        pollfd ready{watch, POLLIN, 0};
        // Waits until the half file has been read and closed. On a timeout poll returns 0, the
        // expectation fails and the rest is still written, so the test ends.
        EXPECT_EQ(::poll(&ready, 1, int(std::chrono::milliseconds(test::safetyLimit).count())), 1);
        EXPECT_EQ(::write(fd, good.data() + 10, good.size() - 10), ssize_t(good.size() - 10));
        ::close(fd);
    });
    DefaultsStore store(file);
    EXPECT_EQ(store.string("kept"), "yes");
    writer.join();
    ::close(watch);
    EXPECT_FALSE(std::filesystem::exists(store.badCopyURL()));
    EXPECT_EQ(logLinesContaining("Damaged defaults file"), 0);
}

TEST_F(DefaultsStoreTest, ALockHeldOrPlantedDelaysAWriteOnlyBriefly)
{
    for (const auto& way : test::PlantedLock::ways()) {
        SCOPED_TRACE(way.name);
        test::TempFolder caseFolder;
        const auto file = defaultsFile(caseFolder);
        auto lockFile = file;
        lockFile += ".lock";
        std::filesystem::create_directories(file.parent_path());
        test::PlantedLock planted(way, lockFile);
        // A constructor cannot hand a fatal failure back to the test, so one raised while planting
        // the lock is looked for here.
        ASSERT_FALSE(HasFatalFailure());
        // symlink_status does not follow links, so a planted link is recorded as a link, and a
        // store that replaced it with a file would be noticed below.
        const auto kind = std::filesystem::symlink_status(lockFile).type();
        const int withoutLock = logLinesContaining("Going on without the lock");
        EXPECT_TRUE(planted.endsWhileItStands([&] {
            // The store lives and dies inside the timed call, so a write in its destructor is
            // covered by the time limit as well.
            DefaultsStore store(file);
            EXPECT_TRUE(store.set("written", true));
            EXPECT_TRUE(store.flush());
        })) << "the write waits for the lock";
        EXPECT_TRUE(DefaultsStore(file).boolValue("written"));
        EXPECT_EQ(std::filesystem::symlink_status(lockFile).type(), kind);
        EXPECT_FALSE(std::filesystem::exists(file.parent_path() / test::madeByLock));
        EXPECT_EQ(logLinesContaining("Going on without the lock"), withoutLock + 1);
    }
}

TEST_F(DefaultsStoreTest, AWriteKeepsTheModeOfTheFileItReplaces)
{
    struct Case {
        const char* name;
        std::optional<mode_t> mode; // of the file before; none: no file
        bool throughLink;
        mode_t expected;
    };
    const Case cases[] = {
        {"readable by all", 0644, false, 0644},
        {"readable by the group, through a link", 0640, true, 0640},
        {"a new file", std::nullopt, false, 0600},
    };
    // Under this mask a newly created file gets no group or other permissions, so 0644 and 0640
    // can result only if the store sets the mode explicitly. The same holds for the test's own
    // files, hence the chmod below.
    const mode_t mask = ::umask(077); // what the mode is, whatever the user's mask
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder caseFolder;
        const auto file = defaultsFile(caseFolder);
        auto real = file;
        std::filesystem::create_directories(file.parent_path());
        if (c.throughLink) {
            real = caseFolder.path / "dotfiles" / "tarnivo.json";
            std::filesystem::create_directories(real.parent_path());
            std::filesystem::create_symlink(real, file);
        }
        if (c.mode) {
            writeText(real, R"({"kept": 1})");
            ASSERT_EQ(::chmod(real.c_str(), *c.mode), 0);
        }
        DefaultsStore store(file);
        ASSERT_TRUE(store.set("added", 2));
        ASSERT_TRUE(store.flush());
        struct stat st {};
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // The mask strips the file type from st_mode and leaves the permission, set-id and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(DefaultsStore(file).integer("added"), 2);
    }
    ::umask(mask);
}

TEST_F(DefaultsStoreTest, AFileRewrittenInPlaceWhileAKeyIsSetLosesNothing)
{
    nlohmann::json hundred = nlohmann::json::object();
    for (int i = 0; i < 100; ++i)
        hundred["key" + std::to_string(i)] = std::string(20, char('a' + i % 26));
    const std::string good = hundred.dump(2) + "\n";
    // The store takes two routes to the same result: in one it can fall back on values it has
    // already read, in the other the half-written file is the first thing it sees.
    for (const bool knownBefore : {false, true}) {
        SCOPED_TRACE(knownBefore ? "the store read the file before" : "the set reads the file first");
        test::TempFolder caseFolder;
        const auto file = defaultsFile(caseFolder);
        writeText(file, good);
        DefaultsStore store(file);
        if (knownBefore) {
            ASSERT_EQ(store.string("key0"), hundred["key0"]);
        }
        int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // The watch follows the inode, not the name. IN_ATTRIB also reports a change in the link
        // count, which is what happens to this file when another is renamed over it.
        ASSERT_GE(inotify_add_watch(watch, file.c_str(), IN_CLOSE_NOWRITE | IN_ATTRIB), 0);
        // Another program truncates the file and writes half of it; it writes the rest once the store has
        // looked at the half many times over (more than a fifth of a second's worth), or once the file
        // was replaced under it.
        int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        const std::size_t half = good.size() / 2;
        ASSERT_EQ(::write(fd, good.data(), half), ssize_t(half));
        std::thread writer([&] {
            alignas(inotify_event) char buffer[4096];
            // Events are counted, not wake-ups, since one read may return several. The loop ends
            // after 15 reads of the file by the store or as soon as the file is replaced,
            // whichever comes first.
            for (int looks = 0, replaced = 0; looks < 15 && !replaced;) {
                pollfd ready{watch, POLLIN, 0};
                if (::poll(&ready, 1, int(std::chrono::milliseconds(test::safetyLimit).count())) != 1)
                    break;
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                for (char* at = buffer; n > 0 && at < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    looks += (event->mask & IN_CLOSE_NOWRITE) != 0;
                    replaced += (event->mask & IN_ATTRIB) != 0;
                    at += sizeof(inotify_event) + event->len;
                }
            }
            // If the store has replaced the file by now, this goes to the old inode, which no
            // longer has the name. The missing keys would then not reach the new file, so the
            // store must not have written on the strength of the half.
            EXPECT_EQ(::write(fd, good.data() + half, good.size() - half), ssize_t(good.size() - half));
            ::close(fd);
        });
        EXPECT_TRUE(store.set("ours", true));
        EXPECT_TRUE(store.flush());
        writer.join();
        ::close(watch);
        // All hundred keys and the new one are required: keys absent from the half file may not be
        // taken as removed.
        auto expected = hundred;
        expected["ours"] = true;
        EXPECT_EQ(fileJSON(file), expected);
        EXPECT_FALSE(std::filesystem::exists(store.badCopyURL()));
        EXPECT_EQ(logLinesContaining("Damaged defaults file"), 0);
    }
}

} // namespace tarnivo

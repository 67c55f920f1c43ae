/*
 * Runs the logger against a cache folder of the test's own and a manual clock, then compares whole
 * log files with stamps worked out beforehand. An entry can go two ways: appended to the file
 * during the call, and posted to the delegates through the main queue, so tests with delegates
 * bind a run loop and drain it before looking. The time zone, the locale and the logging switch
 * belong to the whole process, so the fixture sets them before each test.
 */
#include "core/Logger.h"
#include "core/LogFunc.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "UtilsTestSupport.h"

namespace tarnivo {

namespace {

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file, so tests that care about a missing log ask exists() instead.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A local date in the test's fixed zone (UTC).
Clock::Date utc(int year, unsigned month, unsigned day, int h, int m, int s, int ms)
{
    using namespace std::chrono;
    return sys_days(
               year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) +
           hours(h) + minutes(m) + seconds(s) + milliseconds(ms);
}

class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // ICU takes ownership of the zone passed to adoptDefault, so nothing here deletes it.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_GB"), status);
        Logger::shouldLog = false;
    }
    void TearDown() override { Logger::shouldLog = false; }

    std::string today() { return readFile(xdg.dir("cache") / "tarnivo" / "Today's Log.txt"); }
    std::string previous() { return readFile(xdg.dir("cache") / "tarnivo" / "Previous Log.txt"); }

    // Today (UTC, the test's zone) at noon: the log file's real creation day is the clock's day.
    static Clock::Date todayAtNoon()
    {
        using namespace std::chrono;
        // 12:05:07.123 lies far from midnight, so entries stay on one day until a test advances
        // the clock.
        return floor<days>(system_clock::now()) + hours(12) + minutes(5) + seconds(7) + milliseconds(123);
    }

    test::ScopedXdg xdg;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(todayAtNoon());
    std::string stamp = Logger::timeString(todayAtNoon()) + " \t";
};

} // namespace

TEST_F(LoggerTest, StampsInThePatternsFormat)
{
    // Day and month come first, then the hour without a leading zero and the minutes directly
    // after it: 09:05 is written 905.
    EXPECT_EQ(Logger::timeString(utc(2026, 12, 15, 9, 5, 7, 123)), "15/12 905:07.123");
    EXPECT_EQ(Logger::timeString(utc(2026, 4, 3, 14, 30, 0, 0)), "3/4 1430:00.000");
    // A change of the default zone reaches the next stamp of the same thread.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    // Berlin is one hour ahead of UTC in December, so 9 becomes 10.
    EXPECT_EQ(Logger::timeString(utc(2026, 12, 15, 9, 5, 7, 123)), "15/12 1005:07.123");
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    EXPECT_EQ(Logger::timeString(utc(2026, 12, 15, 9, 5, 7, 123)), "15/12 905:07.123");
}

TEST_F(LoggerTest, WritesEntriesToTodaysLogInTheCachesFolder)
{
    Logger logger(clock);
    logger.log("first");
    // A newline is added to an entry that lacks one, not doubled on one that has it, and the inner
    // line gets no stamp of its own.
    logger.log("two\nlines\n");
    EXPECT_EQ(today(), stamp + "first\n" + stamp + "two\nlines\n");

    struct stat st {};
    ASSERT_EQ(stat((xdg.dir("cache") / "tarnivo" / "Today's Log.txt").c_str(), &st), 0);
    // The mask removes the file type bits; what is left lets the owner read and write and gives
    // others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LoggerTest, LogFuncNamesFileFunctionAndLine)
{
    // LogFunc is not handed a logger or a clock, so the manual clock has to be the shared one for
    // its stamps to be predictable. It is taken out again below, before the test ends.
    Clock::setShared(clock);
    LogFunc("while off"); // nothing
    EXPECT_FALSE(std::filesystem::exists(xdg.dir("cache") / "tarnivo" / "Today's Log.txt"));

    Logger::shouldLog = true;
    // Has to stay directly above the LogFunc call whose line it works out.
    const int line = __LINE__ + 1;
    LogFunc("hello");
    // The .cpp ending and the argument list are cut, giving "Preferences run:155", while .swift is
    // kept below. With an empty message the space after the line number remains.
    logFunc("/src/core/Preferences.cpp", 155, "run(_:)", "");
    logFunc("/src/Thing.swift", 2, "plain", "x");
    Logger::shouldLog = false;
    logFunc("/src/core/Quiet.cpp", 1, "f", "off again");
    Clock::setShared(nullptr);

    // GoogleTest compiles a test's body into a method named TestBody, which is the function name
    // the macro picks up.
    EXPECT_EQ(today(), stamp + "LoggerTest TestBody:" + std::to_string(line) + " hello\n" + stamp +
                           "Preferences run:155 \n" + stamp + "Thing.swift plain:2 x\n");
}

TEST_F(LoggerTest, LogWritesEvenWhenLoggingIsOff)
{
    Logger logger(clock);
    // shouldLog is false here, from SetUp: the switch governs LogFunc, not a direct call of log().
    logger.log("script finished");
    EXPECT_EQ(today(), stamp + "script finished\n");
}

TEST_F(LoggerTest, FirstEntryOfANewDayRotates)
{
    // The file is really born today; entries on the clock's today do not rotate, and the first entry
    // of the clock's next day does. An older previous log is replaced.
    std::filesystem::create_directories(xdg.dir("cache") / "tarnivo");
    std::ofstream(xdg.dir("cache") / "tarnivo" / "Previous Log.txt") << "older\n";
    Logger logger(clock);
    logger.log("day one");
    logger.log("day one again");
    EXPECT_EQ(previous(), "older\n");
    // A full day later the next entry first turns day one's file into the previous log, replacing
    // "older", and then starts a new file.
    clock->advance(std::chrono::hours(24));
    logger.log("day two");
    EXPECT_EQ(previous(), stamp + "day one\n" + stamp + "day one again\n");
    // The stamp member carries day one's date, so this one is formatted from the advanced clock.
    EXPECT_EQ(today(), Logger::timeString(clock->now()) + " \tday two\n");
}

TEST_F(LoggerTest, DeletedLogIsRecreatedWithoutRotating)
{
    Logger logger(clock);
    logger.log("one");
    std::filesystem::remove(xdg.dir("cache") / "tarnivo" / "Today's Log.txt");
    logger.log("two");
    EXPECT_EQ(today(), stamp + "two\n");
    // A log that has vanished is not taken for a change of day, so no previous log appears.
    EXPECT_FALSE(std::filesystem::exists(xdg.dir("cache") / "tarnivo" / "Previous Log.txt"));
}

TEST_F(LoggerTest, EntriesFollowThePathWhenTheLogIsMovedOrReplaced)
{
    const auto folder = xdg.dir("cache") / "tarnivo";
    Logger logger(clock);
    logger.log("one");
    // On Linux an open descriptor follows its file through a rename, so a logger that kept one
    // without checking the path would write "two" into moved.txt.
    std::filesystem::rename(folder / "Today's Log.txt", folder / "moved.txt");
    logger.log("two");
    EXPECT_EQ(readFile(folder / "moved.txt"), stamp + "one\n") << "nothing more reaches a moved log";
    EXPECT_EQ(today(), stamp + "two\n");
    std::ofstream(folder / "other.txt") << "another writer\n";
    // The rename puts a different file under the same path in one step, so checking that the path
    // exists would not be enough to notice.
    std::filesystem::rename(folder / "other.txt", folder / "Today's Log.txt");
    logger.log("three");
    EXPECT_EQ(today(), "another writer\n" + stamp + "three\n") << "a replaced log is appended to";
    std::filesystem::remove_all(folder);
    logger.log("four");
    EXPECT_EQ(today(), stamp + "four\n") << "the folder is made again";
}

TEST_F(LoggerTest, CreationDateFallsBackToModificationTime)
{
    struct statx status {};
    // The mask tells which fields are valid: the birth time of 5 is ignored until its bit is set
    // and then wins over 1000. With neither bit there is no date to give.
    status.stx_mask = STATX_MTIME;
    status.stx_mtime.tv_sec = 1000;
    status.stx_btime.tv_sec = 5;
    EXPECT_EQ(Logger::creationDate(status), Clock::Date(std::chrono::seconds(1000)));
    status.stx_mask |= STATX_BTIME;
    EXPECT_EQ(Logger::creationDate(status), Clock::Date(std::chrono::seconds(5)));
    status.stx_mask = 0;
    EXPECT_EQ(Logger::creationDate(status), std::nullopt);
}

TEST_F(LoggerTest, ConcurrentWritersLoseNothing)
{
    Logger logger(clock);
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // The padding makes entries long, so writes that cut into each other would show up as
            // lines without a stamp or as a wrong count.
            for (int i = 0; i < 50; ++i)
                logger.log("t" + std::to_string(t) + " entry " + std::to_string(i) + std::string(200, 'x'));
        });
    for (auto& t : threads)
        t.join();
    std::istringstream lines(today());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(line.starts_with(stamp + "t")) << line;
    // 6 threads with 50 entries each.
    EXPECT_EQ(count, 300);
}

TEST_F(LoggerTest, InvalidUtf8IsPrintedAndQueuedButNotWritten)
{
    struct Collector : LogDelegate {
        std::vector<std::string> entries;
        void logDidAppend(const std::string& entry) override { entries.push_back(entry); }
    };
    test::ScopedRunLoop main;
    auto collector = std::make_shared<Collector>();
    Logger logger(clock);
    logger.addDelegate(collector);
    // The byte 0xff cannot occur in UTF-8. The delegate still gets the entry with that byte
    // intact, while the file receives just the one after it.
    logger.log("bad \xff byte");
    logger.log("good");
    EXPECT_TRUE(collector->entries.empty()); // delivered on the main queue, not inside the call
    main.loop->runUntilIdle();
    // Stops the test when entries are missing, since the index below would then be out of range.
    ASSERT_EQ(collector->entries.size(), 2u);
    EXPECT_EQ(collector->entries[0], stamp + "bad \xff byte\n");
    EXPECT_EQ(today(), stamp + "good\n");
}

TEST_F(LoggerTest, ObserversAreHeldWeakly)
{
    struct Counter : LogDelegate {
        int* count;
        explicit Counter(int* c) : count(c) {}
        void logDidAppend(const std::string&) override { ++*count; }
    };
    test::ScopedRunLoop main;
    int kept = 0, dropped = 0;
    auto keep = std::make_shared<Counter>(&kept);
    Logger logger(clock);
    logger.addDelegate(keep);
    // The temporary is the sole owner, so this counter is destroyed as the statement ends and the
    // logger must pass over it.
    logger.addDelegate(std::make_shared<Counter>(&dropped));
    logger.log("one");
    main.loop->runUntilIdle();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
}

TEST_F(LoggerTest, WithoutObserversNothingIsQueued)
{
    // With a loop bound, a needless post would show in its pending count.
    test::ScopedRunLoop main;
    Logger logger(clock);
    logger.log("nobody listens");
    EXPECT_EQ(main.loop->pendingCount(), 0u);
}

TEST_F(LoggerTest, MissingCachesFolderStillReachesObservers)
{
    struct Collector : LogDelegate {
        int count = 0;
        void logDidAppend(const std::string&) override { ++count; }
    };
    test::ScopedRunLoop main;
    auto collector = std::make_shared<Collector>();
    // A caches folder below a plain file cannot be made.
    std::ofstream(xdg.dir("cache") / "file") << "x";
    setenv("XDG_CACHE_HOME", (xdg.dir("cache") / "file" / "below").c_str(), 1);
    Logger logger(clock);
    logger.addDelegate(collector);
    logger.log("nowhere to write");
    main.loop->runUntilIdle();
    // Delivery to delegates does not hinge on the file having been written.
    EXPECT_EQ(collector->count, 1);
}

} // namespace tarnivo

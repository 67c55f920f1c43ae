/*
 * Runs debug scripts through a TNScriptRunner against a recording window and checks the exact log
 * lines, window calls and pauses that result. The fixture parses script text into steps, lets the
 * runner fetch the window through its environment, and pumps a run loop so that work posted to the
 * main queue gets done. Log entries come back through a delegate, and its "finished" line tells a
 * test that a script is over. Other tests go in through the TARNIVO_SCRIPT variable, where a file
 * may be refused before a step runs. The last two tests stop a script while it pauses or waits for
 * the main thread.
 */
#include "app/TNScriptRunner.h"

#include <fcntl.h>
#include <fstream>
#include <condition_variable>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "core/Logger.h"
#include "core/TNScriptParser.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

// A window that records what the script does to it. Main thread only, as the runner promises.
class FakeWindow final : public DebugScriptWindow {
  public:
    std::optional<SearchManagerIdentity> currentSearchManager() const override
    {
        EXPECT_TRUE(MainQueue::isMainThread());
        return manager;
    }
    // Each look uses up one count: after search() sets 3, the calls see 3, 2 and 1 and return
    // true, and the fourth sees 0 and returns false. Without a manager the count stays untouched.
    bool searchInProgress() const override { return manager && searchingLooks > 0 && searchingLooks--; }
    // The new manager identity and the count are set together, so a caller sees at once both that
    // the search has changed and that it is running.
    void search(const std::string& text) override
    {
        calls.push_back("search " + text);
        manager = Uuid::random();
        searchingLooks = 3;
    }
    void setLocation(const std::string& name) override { calls.push_back("setLocation " + name); }
    void cancelOperation() override { calls.push_back("cancelOperation"); }
    void setSortColumn(Column column) override { calls.push_back("sort " + std::to_string(int(column))); }
    void setViewStyle(Preferences::ResultsViewStyle style) override
    {
        calls.push_back("style " + std::to_string(std::int64_t(style)));
    }
    bool showsResultsOutline() const override { return outline; }
    bool showsResultsCollection() const override { return !outline; }
    bool showsExamples() const override { return false; }
    std::int64_t numberOfRows() const override { return std::int64_t(rows.size()); }
    // Shows at most three rows from `first`, clamped to the row count. With 4 rows and first = 1
    // it gives start 1 and length min(3, 3) = 3, which the log prints as 1..<4. With no rows both
    // numbers are 0.
    RowRange rowsInVisibleRect() const override
    {
        const auto count = std::int64_t(rows.size());
        return {std::min(first, count), std::min<std::int64_t>(3, count - std::min(first, count))};
    }
    void scrollRowToTop(std::int64_t row) override
    {
        calls.push_back("scroll " + std::to_string(row));
        first = row;
    }
    // May return null, since a test can put an empty entry among the rows; an index outside the
    // list throws from at().
    UINode::Ptr node(std::int64_t row) const override { return rows.at(row); }
    // A path that starts with "/full" is the failing case and reports "no space"; other paths
    // report no error. Nothing is written to disk. The posted task captures `done` and `path` by
    // value because both references may be gone when it runs.
    void exportResults(const std::string& path, const std::string& format,
                       std::function<void(std::optional<std::string>)> done) override
    {
        calls.push_back("export " + path + (format.empty() ? "" : " " + format));
        // As the window does: the outcome comes on a later main-queue task.
        MainQueue::post([done, path] { done(path.starts_with("/full") ? std::optional<std::string>("no space") : std::nullopt); });
    }

    std::optional<SearchManagerIdentity> manager;
    // Mutable because the const searchInProgress() counts it down.
    mutable int searchingLooks = 0;
    bool outline = true;
    std::vector<UINode::Ptr> rows;
    std::int64_t first = 0;
    std::vector<std::string> calls;
};

// The script's entries as they reach the log's observers, from "TARNIVO_SCRIPT" on.
struct ScriptEntries final : LogDelegate {
    // Keeps the text from the marker on and drops the entry's last character, so that lines
    // compare equal without their ending. Entries without the marker are ignored.
    void logDidAppend(const std::string& entry) override
    {
        if (const auto at = entry.find("TARNIVO_SCRIPT"); at != std::string::npos)
            lines.push_back(entry.substr(at, entry.size() - at - 1));
    }
    // Looks at the last line only, so lines kept from an earlier run would end a wait too early; a
    // test that runs several scripts clears them first.
    bool finished() const { return !lines.empty() && lines.back() == "TARNIVO_SCRIPT: finished"; }
    std::vector<std::string> lines;
};

// Holds what the tests share. The environment's callbacks capture `this` and read `window` at each
// call, so a test can swap or clear the window after construction. A test that needs real pauses
// resets `sleep` before it builds its runner.
class TNScriptRunnerTest : public ::testing::Test {
  protected:
    TNScriptRunnerTest()
    {
        Logger::shouldLog = true;
        Logger::shared().addDelegate(entries);
        environment.targetWindowContentController = [this] { return window; };
        environment.clock = runLoop.clock;
        // Pauses take no real time: the length is recorded and the run loop's clock moves on by
        // it, so timeouts measured on that clock still add up.
        environment.sleep = [this](double seconds) {
            pauses.push_back(seconds);
            runLoop.clock->advance(seconds);
        };
    }
    // The flag is static and outlives the fixture, so it is switched off again for whatever test
    // comes next.
    ~TNScriptRunnerTest() override { Logger::shouldLog = false; }

    // Uses EXPECT because a fatal assertion cannot return from a function with a result. On a
    // parse error the test is marked failed and goes on with an empty list.
    std::vector<TNScriptCommand> steps(std::string_view script)
    {
        auto parsed = TNScriptParser::parse(script);
        EXPECT_TRUE(parsed.ok());
        return parsed ? *parsed : std::vector<TNScriptCommand>{};
    }
    // The loop has to run first: wait() blocks this thread, and steps that need the main thread
    // would then never be served.
    void runToTheEnd(TNScriptRunner& runner)
    {
        EXPECT_TRUE(runLoop.loop->runUntil([&] { return entries->finished(); }));
        runner.wait();
    }
    UINode::Ptr node(const std::string& name)
    {
        return std::make_shared<UINode>((tree.path / name).string(), nullptr, nullptr, EnvironmentWindow{},
                                        false, std::vector<std::string>{});
    }

    // Declared first, so it is built before the members below and destroyed after them.
    test::ScopedRunLoop runLoop;
    test::TempFolder tree;
    std::shared_ptr<ScriptEntries> entries = std::make_shared<ScriptEntries>();
    std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>();
    std::vector<double> pauses;
    TNScriptRunner::Environment environment;
};

TEST_F(TNScriptRunnerTest, AScriptDrivesTheWindowAndLogsEachStep)
{
    std::filesystem::create_directory(tree.path / "b");
    for (const char* name : {"a.txt", "c.txt"})
        std::ofstream(tree.path / name) << "x";
    // The null entry is row 2. It falls inside the visible range 1..<4, yet the dump has no line
    // for it.
    window->rows = {node("a.txt"), node("b"), nullptr, node("c.txt")};
    // Takes a copy of the node's changeable state, edits it and hands it back through changed();
    // the dump of row 3 must then show the edited values.
    auto changes = window->rows[3]->dynamic();
    changes.tryCollectSummaryLines = true;
    changes.contentSearchResultsRank = 7;
    window->rows[3]->changed(changes);

    TNScriptRunner runner(environment);
    runner.start(steps("Search \"report \\\"q\\\"\"   // the query\n"
                       "WaitForSearchIdle 10\n"
                       "SetViewStyle list\n"
                       "SetSortColumn size\n"
                       "SetLocation \"Home\"\n"
                       "ScrollResults 1\n"
                       "DumpVisibleRows\n"
                       "Sleep 0.25\n"
                       "StopSearch\n"
                       "rebuildCache 0e6b5d7c-1111-4222-8333-944445555666\n"
                       "ExportResults \"/out/rows.csv\"\n"
                       "ExportResults \"/out/rows.txt\" text\n"
                       "ExportResults \"/full/rows.csv\"\n"));
    runToTheEnd(runner);

    // The log prints the query with its escapes resolved and without the trailing script comment.
    // A successful export adds no line beyond its step, while the failed one adds its reason.
    EXPECT_EQ(entries->lines,
              (std::vector<std::string>{
                  "TARNIVO_SCRIPT: search \"report \"q\"\"",
                  "TARNIVO_SCRIPT: waitForSearchIdle (timeout 10.0s)",
                  "TARNIVO_SCRIPT: setViewStyle list",
                  "TARNIVO_SCRIPT: setSortColumn size",
                  "TARNIVO_SCRIPT: setLocation \"Home\"",
                  "TARNIVO_SCRIPT: scrollResults 1",
                  "TARNIVO_SCRIPT: dumpVisibleRows (rows 1..<4)",
                  "TARNIVO_SCRIPT:   row 1: b kind=folder tryCollectSummaryLines=false "
                  "hasLoadedAdditionalDetails=false contentSearchResultsRank=0",
                  "TARNIVO_SCRIPT:   row 3: c.txt kind=file tryCollectSummaryLines=true "
                  "hasLoadedAdditionalDetails=false contentSearchResultsRank=7",
                  "TARNIVO_SCRIPT: sleep 0.25",
                  "TARNIVO_SCRIPT: stopSearch",
                  "TARNIVO_SCRIPT: rebuildCache 0E6B5D7C-1111-4222-8333-944445555666 — no cache with that id",
                  "TARNIVO_SCRIPT: exportResults \"/out/rows.csv\"",
                  "TARNIVO_SCRIPT: exportResults \"/out/rows.txt\" text",
                  "TARNIVO_SCRIPT: exportResults \"/full/rows.csv\"",
                  "TARNIVO_SCRIPT: exportResults — no space",
                  "TARNIVO_SCRIPT: finished",
              }));
    // Waiting, dumping, sleeping and rebuilding a cache leave no call here. Style and column
    // appear as the numbers of their enum values.
    EXPECT_EQ(window->calls,
              (std::vector<std::string>{"search report \"q\"", "style 1", "sort 2", "setLocation Home",
                                        "scroll 1", "cancelOperation", "export /out/rows.csv",
                                        "export /out/rows.txt text", "export /full/rows.csv"}));
    // The new manager at once, three looks at a running search, then the settling pause.
    EXPECT_EQ(pauses, (std::vector<double>{0.1, 0.1, 0.1, 0.5, 0.25}));
}

TEST_F(TNScriptRunnerTest, StepsWithoutAWindowAreLoggedAndSkipped)
{
    window = nullptr;
    TNScriptRunner runner(environment);
    // Covers a default as well: WaitForSearchIdle without a number is logged with 60.0s. Sleep
    // needs no window, so it has no second line.
    runner.start(steps("Search \"x\"\nDumpVisibleRows\nSleep 0\nScrollResults -3\nWaitForSearchIdle"));
    runToTheEnd(runner);
    EXPECT_EQ(entries->lines, (std::vector<std::string>{
                                  "TARNIVO_SCRIPT: search \"x\"",
                                  "TARNIVO_SCRIPT: search — no query window available",
                                  "TARNIVO_SCRIPT: dumpVisibleRows — no query window available",
                                  "TARNIVO_SCRIPT: sleep 0.0",
                                  "TARNIVO_SCRIPT: scrollResults -3",
                                  "TARNIVO_SCRIPT: scrollResults — no query window available",
                                  "TARNIVO_SCRIPT: waitForSearchIdle (timeout 60.0s)",
                                  "TARNIVO_SCRIPT: waitForSearchIdle — no query window available",
                                  "TARNIVO_SCRIPT: finished",
                              }));
}

TEST_F(TNScriptRunnerTest, ScrollAndDumpWarnWhileTheListIsNotOnShowAndSayWhenThereAreNoRows)
{
    // One flag drives both views, so clearing it also makes showsResultsCollection() true. The
    // warning does not end the step: it goes on and then finds no rows.
    window->outline = false;
    TNScriptRunner runner(environment);
    runner.start(steps("ScrollResults 5\nDumpVisibleRows"));
    runToTheEnd(runner);
    const std::string views = " — WARNING: outline view is not the active results view "
                              "(showsResultsCollection=true, showsExamples=false); this ";
    EXPECT_EQ(
        entries->lines,
        (std::vector<std::string>{
            "TARNIVO_SCRIPT: scrollResults 5",
            "TARNIVO_SCRIPT: scrollResults" + views +
                "scroll will not be visible on screen. Use SetViewStyle list first for a deterministic "
                "repro.",
            "TARNIVO_SCRIPT: scrollResults — no rows to scroll",
            "TARNIVO_SCRIPT: dumpVisibleRows" + views +
                "dump reflects an offscreen view. Use SetViewStyle list first for a deterministic repro.",
            "TARNIVO_SCRIPT: dumpVisibleRows — no visible rows",
            "TARNIVO_SCRIPT: finished",
        }));
    EXPECT_TRUE(window->calls.empty());
}

TEST_F(TNScriptRunnerTest, TheVariableNamesTheScriptAndAParseErrorRunsNoStep)
{
    TNScriptRunner runner(environment);
    // The fixture switched logging on; it starts off here to show which outcome turns it on. The
    // refusal reaches the observers even while the flag is off.
    Logger::shouldLog = false;
    setenv("TARNIVO_SCRIPT", (tree.path / "missing.txt").c_str(), 1);
    runner.runIfRequested();
    EXPECT_FALSE(Logger::shouldLog) << "an unreadable script only says so";

    std::ofstream(tree.path / "script.txt") << "Search \"a\"\n// fine so far\nJump 3\n";
    setenv("TARNIVO_SCRIPT", (tree.path / "script.txt").c_str(), 1);
    runner.runIfRequested();
    unsetenv("TARNIVO_SCRIPT");
    EXPECT_TRUE(Logger::shouldLog);
    // No "finished" line comes after a parse error, so the loop is drained instead of waiting for
    // one.
    runLoop.loop->runUntilIdle();
    EXPECT_EQ(entries->lines,
              (std::vector<std::string>{"TARNIVO_SCRIPT: not run: " + (tree.path / "missing.txt").string() +
                                            ": No such file or directory",
                                        "TARNIVO_SCRIPT parse error: line 3: unknown command \"Jump\""}));
    EXPECT_TRUE(window->calls.empty());
}

TEST_F(TNScriptRunnerTest, OnlyARegularUTF8FileOfAScriptsSizeIsRead)
{
    const auto fifo = tree.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(tree.path / "folder");
    // In UTF-8 the byte E9 opens a three-byte sequence, but a quote follows it, so the text is
    // invalid.
    std::ofstream(tree.path / "latin1.txt") << "Search \"caf\xe9\"\n";
    // Comment lines up to the limit, then one step: the step makes the largest script that runs.
    const std::string step = "Sleep 0\n";
    // The step is 8 bytes, so the filler is 1048576 - 8 = 1048568 bytes and the whole script meets
    // the limit exactly. One more newline in larger.txt makes 1048577, which is refused.
    std::string largest(TNScriptRunner::maxScriptBytes - step.size(), '/');
    for (std::size_t at = 99; at < largest.size(); at += 100)
        largest[at] = '\n';
    // Ends the last comment line; otherwise the step would become part of that comment.
    largest.back() = '\n';
    std::ofstream(tree.path / "largest.txt") << largest << step;
    std::ofstream(tree.path / "larger.txt") << largest << step << "\n";

    struct Case {
        std::filesystem::path script;
        std::string refusal; // empty: the script runs
    } cases[] = {
        {fifo, ": not a regular file"},
        {"/dev/zero", ": not a regular file"},
        {tree.path / "folder", ": not a regular file"},
        {tree.path / "latin1.txt", ": not UTF-8 text"},
        {tree.path / "larger.txt", ": larger than 1048576 bytes"},
        {tree.path / "largest.txt", ""},
    };
    for (const auto& c : cases) {
        entries->lines.clear();
        // Reset for each case, so that the check after a refusal proves the refusal left logging
        // off.
        Logger::shouldLog = false;
        TNScriptRunner runner(environment);
        setenv("TARNIVO_SCRIPT", c.script.c_str(), 1);
        // On a thread of its own, so that a read that waits on the FIFO fails the test instead of
        // holding it; a writer that comes and goes releases such a read.
        std::promise<void> returned;
        std::thread launch([&] {
            runner.runIfRequested();
            returned.set_value();
        });
        const bool waited = returned.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready;
        // Opening the FIFO for writing and closing it gives a blocked reader its end of file, so
        // the join below can return.
        if (waited)
            ::close(::open(fifo.c_str(), O_WRONLY));
        // Joined before the variable is removed, so the environment does not change while the
        // other thread may still read it.
        launch.join();
        unsetenv("TARNIVO_SCRIPT");
        EXPECT_FALSE(waited) << c.script;
        if (c.refusal.empty()) {
            runToTheEnd(runner);
            EXPECT_EQ(entries->lines,
                      (std::vector<std::string>{"TARNIVO_SCRIPT: sleep 0.0", "TARNIVO_SCRIPT: finished"}));
            continue;
        }
        runLoop.loop->runUntilIdle();
        EXPECT_FALSE(Logger::shouldLog) << c.script;
        EXPECT_EQ(entries->lines, std::vector<std::string>{"TARNIVO_SCRIPT: not run: " + c.script.string() + c.refusal});
    }
    EXPECT_TRUE(window->calls.empty());
}

TEST_F(TNScriptRunnerTest, StopEndsAPausedScript)
{
    // The fixture's hook would return from the 600 seconds at once, leaving no pause for stop() to
    // end.
    environment.sleep = nullptr;
    TNScriptRunner runner(environment);
    runner.start(steps("Sleep 600\nSearch \"x\""));
    // Waits for the step's own line, so that stop() comes after the script has begun rather than
    // before its first step.
    EXPECT_TRUE(runLoop.loop->runUntil([&] { return !entries->lines.empty(); }));
    runner.stop();
    runner.wait();
    runLoop.loop->runUntilIdle();
    // Neither the search nor "finished" may appear: a stopped script ends without them.
    EXPECT_EQ(entries->lines, std::vector<std::string>{"TARNIVO_SCRIPT: sleep 600.0"});
}

// A main queue that keeps the work it is given and runs none of it, as an application object on its way
// out may.
struct KeepingQueue final : MainQueueBackend {
    void post(std::function<void()> work) override
    {
        std::lock_guard lock(mutex);
        kept.push_back(std::move(work));
        arrived.notify_all();
    }
    void postAfter(Clock::Duration, std::function<void()> work) override { post(std::move(work)); }
    bool isMainThread() const override { return false; }
    // The predicate looks at `kept` under the lock, so work that arrived before this call counts
    // too. Returns false when the limit passes with nothing posted.
    bool waitForWork()
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, test::safetyLimit, [this] { return !kept.empty(); });
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::function<void()>> kept;
};

TEST_F(TNScriptRunnerTest, StopEndsAScriptWaitingForTheMainThread)
{
    // The quit's order: the main thread stops the script and joins it while the script waits for it.
    environment.sleep = nullptr;
    const auto queue = std::make_shared<KeepingQueue>();
    // Bound before the runner starts, so that the script's main-thread work lands in this queue.
    MainQueue::bind(queue);
    {
        TNScriptRunner runner(environment);
        runner.start(steps("WaitForRow \"never\""));
        ASSERT_TRUE(queue->waitForWork());
        runner.stop();
        // The join runs on another thread so that it can be timed. The future's destructor blocks
        // until wait() returns, and it runs before the runner's, because `joined` is declared
        // later.
        auto joined = std::async(std::launch::async, [&runner] { runner.wait(); });
        const bool ended = joined.wait_for(test::safetyLimit) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the script still waits for the main thread";
        // The lock is needed because post() may add work from the script's thread.
        std::lock_guard lock(queue->mutex);
        // The work never runs: it goes unrun.
        queue->kept.clear();
    }
    EXPECT_TRUE(window->calls.empty());
    // Puts the fixture's loop back in place of the keeping queue before teardown.
    MainQueue::bind(runLoop.loop);
}

} // namespace
} // namespace tarnivo

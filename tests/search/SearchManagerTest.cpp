/*
 * Runs SearchManager against scripted engines and commands and checks what its owner hears: found
 * paths, events, progress and the end of the search. A typical test builds engines with ready
 * batches or a hook that runs on the engine's thread, gives makeManager a query and the two groups
 * of engines (command based, then file system), calls search() and turns the main loop with
 * runUntilFinished() before it reads the recording owner. Engines and the filter work on other
 * threads, so the tests fix the order of steps with signals, semaphores and atomics. Waits that
 * poll have a deadline, so a hang shows up as a failed check.
 */
#include "tests/search/SearchManagerTestSupport.h"

#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "query/ImageVisionCommand.h"
#include "tests/core/SafetyLimit.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_vision/PictureFiles.h"

#include <algorithm>
#include <fstream>
#include <semaphore>
#include <set>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnivo;
using namespace tarnivo::testing;

namespace {

using SearchManagerTest = SearchManagerFixture;

// The supplier matters as much as the batches, because the manager picks its treatment of an
// engine by it. Without batches the engine finds nothing by itself; a test can then fill in its
// batches or hand results over from its before hook.
std::shared_ptr<ScriptedEngine> engine(SearchResultSupplier supplier,
                                       std::vector<std::vector<SearchResult>> batches = {})
{
    return std::make_shared<ScriptedEngine>(supplier, std::move(batches));
}

// The commands "srca" and "srcb", each bringing one engine of its own.
TokenCommands sourceCommands(std::shared_ptr<ScriptedEngine> first, std::shared_ptr<ScriptedEngine> second)
{
    TokenCommands commands;
    // Both pairs deduce to the same type (a C string and an engine pointer), which the braced list
    // needs to be iterated.
    for (auto [name, source] : {std::pair{"srca", first}, std::pair{"srcb", second}}) {
        auto command = std::make_shared<ScriptedCommand>();
        command->name = name;
        command->sources = {source};
        commands.emplace(name, command);
    }
    return commands;
}

// A command that accepts every result once the gate is open; the filter waits for it until then.
std::shared_ptr<ScriptedCommand> gateCommand(const std::string& name, std::shared_ptr<Signal> gateOpen)
{
    auto gate = std::make_shared<ScriptedCommand>();
    gate->name = name;
    // The closure owns a share of the signal, so the signal lives as long as the command does,
    // even when the filter still waits in it. One raise() has to let through all later verdicts
    // too: a test below sends a thousand results through a gate raised once.
    gate->verdict = [gateOpen](SearchResult&) {
        gateOpen->wait();
        return CommandApplyResult::accept;
    };
    return gate;
}

// For comparisons where engines run side by side and the order of arrival is open. A multiset
// keeps duplicates, so a path delivered twice still fails the comparison.
std::multiset<std::string> asSet(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

} // namespace

TEST_F(SearchManagerTest, EveryPathReachesTheOwnerOnceAndCompletionComesLast)
{
    // The three engines supply eight results that overlap: report1.txt comes from a and b,
    // report2.txt from a and c. notes.txt lacks the word and is dropped. No engine supplies
    // /data/reports: the manager derives it from the paths of the files in it, and it must appear
    // once although two engines found files there.
    auto a = engine(SearchResultSupplier::fileSystem,
                    {{fileResult("/data/report1.txt"), fileResult("/data/reports/x report.txt")},
                     {fileResult("/data/report2.txt")}});
    auto b = engine(SearchResultSupplier::FSCILiveSearch,
                    {{fileResult("/data/report1.txt"), fileResult("/data/reports/y report.txt")}});
    auto c = engine(
        SearchResultSupplier::CompactContentIndex, // filtered on the fast queue
        {{fileResult("/data/report2.txt"), fileResult("/data/report3.txt"), fileResult("/data/notes.txt")}});
    auto m = makeManager(query("report"), {{}, {a, b, c}});
    m->search();
    EXPECT_EQ(owner->beganCount, 1); // synchronously, before any engine ran
    ASSERT_TRUE(runUntilFinished());

    EXPECT_EQ(asSet(owner->foundPaths),
              (std::multiset<std::string>{"/data/report1.txt", "/data/report2.txt", "/data/report3.txt",
                                          "/data/reports/x report.txt", "/data/reports",
                                          "/data/reports/y report.txt"}));
    EXPECT_EQ(owner->events.back(), "finished");
    EXPECT_EQ(owner->finishedCount, 1);
    // Five distinct files and the derived folder make six; repeats and rejected results are not
    // counted as returned.
    EXPECT_EQ(m->currentProgress().numberOfResultsReturned, 6);
    EXPECT_EQ(m->currentProgress().numberOfItemsInQueue, 0);
    EXPECT_FALSE(m->searchInProgress());
    // Running the loop dry shows that no second completion was still queued behind the first.
    loop->runUntilIdle();
    EXPECT_EQ(owner->finishedCount, 1);
}

TEST_F(SearchManagerTest, AResultRejectedForOneEngineCanStillComeFromAnother)
{
    // Both engines supply the same path. The first copy is rejected for its hidden folder, and
    // that rejection must not mark the path as already seen, or the second copy would be dropped
    // as a duplicate.
    auto first = engine(SearchResultSupplier::fileSystem, {{fileResult("/data/.cache/report.txt")}});
    auto second = engine(SearchResultSupplier::KnownDirectoriesSearch);
    auto trusted = fileResult("/data/.cache/report.txt", SearchResultSupplier::KnownDirectoriesSearch);
    trusted.ignoreSearchLocation = true; // remembered folders are not tested for hidden items
    second->batches = {{trusted}};
    // The hidden one reaches the filter first.
    second->before = [&](SearchDataSourceDelegate&) { first->finished.wait(); };
    auto m = makeManager(query("report"), {{}, {first, second}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(owner->foundPaths, (std::vector<std::string>{"/data/.cache/report.txt"}));
}

TEST_F(SearchManagerTest, FilterRulesForHiddenSystemPackageAndIgnoredItems)
{
    IgnoreItems ignored(defaults);
    // The entry covers what lies below the folder, compared by whole path parts:
    // /data/Pro/report.txt is ignored, while /data/Projects/report.txt only shares the leading
    // letters and stays.
    ignored.add("/data/Pro");
    auto outside = fileResult("/proc/report");
    outside.ignoreSearchLocation = true; // skips the hidden, system and package tests, not the ignore list
    auto ignoredButTrusted = fileResult("/data/Pro/report.txt");
    ignoredButTrusted.ignoreSearchLocation = true;
    // Of the eight results three pass. A package is itself a result (/data/report.pkg), but what
    // lies inside one (/data/A.pkg/report) is not. The two copies of /data/Pro/report.txt differ
    // only in ignoreSearchLocation, and both are dropped.
    auto e = engine(
        SearchResultSupplier::fileSystem,
        {{fileResult("/data/.report"), fileResult("/usr/share/report"), fileResult("/data/A.pkg/report"),
          fileResult("/data/report.pkg"), fileResult("/data/Pro/report.txt"),
          fileResult("/data/Projects/report.txt"), outside, ignoredButTrusted}});
    auto m = makeManager(query("report"), {{}, {e}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(asSet(owner->foundPaths),
              (std::multiset<std::string>{"/data/report.pkg", "/data/Projects/report.txt", "/proc/report"}));
}

TEST_F(SearchManagerTest, AChosenFolderInASystemOrHiddenPlaceListsItsItems)
{
    // Its own hidden items stay hidden, and so do system items found elsewhere.
    auto e = engine(SearchResultSupplier::fileSystem,
                    {{fileResult("/usr/share/site/report.html"), fileResult("/usr/share/site/.git/report"),
                      fileResult("/data/.config/tool/report.ini"), fileResult("/usr/lib/report")}});
    // The first two places lift the system or hidden test for what is in them, with or without a
    // trailing slash. The root is chosen as well, so /usr/lib/report does lie in a chosen place,
    // yet choosing the root does not lift the test and the file stays out.
    const auto chosen = SearchLocation::fromURLs({"/usr/share/site/", "/data/.config/tool", "/"}, std::nullopt);
    auto m = makeManager(query("report", {}, chosen), {{}, {e}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(asSet(owner->foundPaths),
              (std::multiset<std::string>{"/usr/share/site/report.html", "/data/.config/tool/report.ini"}));
}

TEST_F(SearchManagerTest, ShowingHiddenItemsKeepsThem)
{
    auto e = engine(
        SearchResultSupplier::fileSystem,
        {{fileResult("/data/.report"), fileResult("/usr/share/report"), fileResult("/data/A.pkg/report")}});
    // The last argument turns on the showing of hidden items. It lets system items and the
    // contents of packages through as well, so all three results arrive.
    auto m = makeManager(query("report"), {{}, {e}}, true);
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(owner->foundPaths.size(), 3u);
}

TEST_F(SearchManagerTest,
       VerdictsReadingFilesAreJudgedSideBySideOffTheFilterThreadAndReachTheOwnerInTheirOrder)
{
    // A verdict waits until another one runs beside it (for ten seconds at most in all), so judging
    // one at a time fails the test.
    auto inside = std::make_shared<std::atomic<int>>(0);
    auto sideBySide = std::make_shared<std::atomic<bool>>(false);
    // Verdicts run on several threads at once, so the set of thread names is changed only under
    // its lock.
    auto threads = std::make_shared<Locked<std::set<std::string>>>();
    // One deadline is taken for the whole test and captured by value. With a deadline per verdict,
    // 200 verdicts judged one at a time could each wait the full limit.
    const auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit;
    // A command whose verdict reads files: the manager judges its results on the match queue's threads.
    auto reader = std::make_shared<ScriptedCommand>("reader");
    reader->readsFiles = true;
    reader->verdict = [inside, sideBySide, threads, giveUp](SearchResult& r) {
        // Linux limits a thread name to 15 characters and a terminating zero, and
        // pthread_getname_np fails with a smaller buffer than these 16 bytes.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threads->access([&](auto& names) { names.insert(name); });
        // A count above one means that another verdict is between its increment and its decrement
        // right now. The flag is never cleared, so after the first overlap the remaining verdicts
        // go straight through the wait below.
        if (++*inside > 1)
            *sideBySide = true;
        while (!*sideBySide && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        --*inside;
        // The character codes of the digits have the parity of the digits ('0' is 48), so the last
        // character decides: report12 is accepted and report13 excluded. This matches the i % 2
        // test that builds the expected list.
        return r.path.back() % 2 == 0 ? CommandApplyResult::accept : CommandApplyResult::exclude;
    };
    std::vector<SearchResult> files;
    std::vector<std::string> accepted;
    for (int i = 0; i < 200; ++i) {
        files.push_back(fileResult("/data/report" + std::to_string(i)));
        if (i % 2 == 0)
            accepted.push_back(files.back().path);
    }
    auto e = engine(SearchResultSupplier::fileSystem);
    // All 200 results go over in a single call, so there are enough at hand to be judged side by
    // side.
    e->before = [&](SearchDataSourceDelegate& handler) { handler.supplySearchResults(files, *e); };
    auto m = makeManager(query("report : reader", {{"reader", reader}}), {{}, {e}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_TRUE(*sideBySide);
    // Compared as a list and not through asSet(): results judged in parallel must still arrive in
    // the order in which they were supplied.
    EXPECT_EQ(owner->foundPaths, accepted);
    // Several worker threads may share this one name. A verdict run on the filter's own thread
    // would add a second name to the set and fail the check.
    EXPECT_EQ(threads->value(), (std::set<std::string>{"SearchManager m"}));
}

// A long read (a verdict that waits until the results given after it are judged) holds its own thread
// only: the later results are judged beside it, and all reach the owner in the engines' order.
TEST_F(SearchManagerTest, ALongVerdictHoldsNeitherTheJudgingOfLaterResultsNorTheirOrder)
{
    constexpr int later = 20;
    auto judgedLater = std::make_shared<std::atomic<int>>(0);
    auto slowStarted = std::make_shared<Signal>();
    auto slowSawTheRest = std::make_shared<std::atomic<bool>>(false);
    auto reader = std::make_shared<ScriptedCommand>("reader");
    reader->readsFiles = true;
    reader->verdict = [=](SearchResult& r) {
        // The slow verdict ends early only when all 20 later results have been judged. If they had
        // to queue behind it, the count would stay short until the deadline and slowSawTheRest
        // would be stored as false.
        if (r.path == "/data/report-slow") {
            slowStarted->raise();
            const auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit;
            while (*judgedLater < later && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *slowSawTheRest = *judgedLater == later;
        } else {
            ++*judgedLater;
        }
        return CommandApplyResult::accept;
    };
    std::vector<SearchResult> rest;
    std::vector<std::string> expected = {"/data/report-slow"};
    for (int i = 0; i < later; ++i) {
        rest.push_back(fileResult("/data/report" + std::to_string(i)));
        expected.push_back(rest.back().path);
    }
    auto e = engine(SearchResultSupplier::fileSystem);
    e->before = [&](SearchDataSourceDelegate& handler) {
        handler.supplySearchResults({fileResult("/data/report-slow")}, *e);
        // The rest is handed over only once the slow verdict occupies a thread, so these results
        // do come while it is running. A failed ASSERT leaves just this hook; the test itself goes
        // on.
        ASSERT_TRUE(slowStarted->wait());
        handler.supplySearchResults(rest, *e);
    };
    auto m = makeManager(query("report : reader", {{"reader", reader}}), {{}, {e}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_TRUE(*slowSawTheRest);
    // report-slow is judged last but was supplied first, so it must lead the list; the finished
    // results behind it have to wait for it.
    EXPECT_EQ(owner->foundPaths, expected);
}

TEST_F(SearchManagerTest, PicturesAreRecognisedOffTheFilterThreadAndTheFileBeingReadIsShown)
{
    // Settings of its own: the image command reads the user's classifier model from them.
    test::ScopedXdg xdg;
    DefaultsStore::standard().set(ImageVisionCommand::modelKey, test::channelModel());
    DefaultsStore::standard().set(ImageVisionCommand::labelsKey, test::channelLabels());
    std::vector<SearchResult> files;
    std::vector<std::string> red;
    for (int i = 0; i < 6; ++i) {
        const auto path = (folder.path / ("picture" + std::to_string(i) + ".ppm")).string();
        // Even numbers give a pure red picture (255, 0, 0) and odd ones a pure blue one (0, 0,
        // 255), so the label "red" should select pictures 0, 2 and 4.
        test::writePicture(path, i % 2 ? 0 : 255, 0, i % 2 ? 255 : 0);
        files.push_back(SearchResult({.supplier = SearchResultSupplier::fileSystem, .path = path}));
        // The pictures lie in the test's own folder on disk. Skipping the tests of the place
        // leaves the decision to the query, wherever that folder is.
        files.back().ignoreSearchLocation = true;
        if (i % 2 == 0)
            red.push_back(path);
    }
    auto e = engine(SearchResultSupplier::fileSystem);
    e->before = [&](SearchDataSourceDelegate& handler) { handler.supplySearchResults(files, *e); };
    auto m = makeManager(
        query("picture : vision", {{"vision", std::make_shared<ImageVisionCommand>(false, "red", false)}}),
        {{}, {e}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(owner->foundPaths, red);
    // One such event is enough: files read between two turns of the main loop are reported as the
    // latest one only, so the number of events depends on timing.
    EXPECT_TRUE(std::any_of(owner->events.begin(), owner->events.end(), [&](const std::string& event) {
        return event.starts_with("inside " + folder.path.string() + "/picture");
    }));
}

namespace {

// Whether the thread sleeps in a blocking call (state "S" in its stat line).
bool engineIsAsleep(pid_t thread)
{
    // Zero means that the engine has not published its thread id yet.
    if (thread == 0)
        return false;
    // When the thread has ended the file cannot be opened, the line stays empty, no parenthesis is
    // found and the answer is false.
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    // For a line such as "71 (a) b) S 1" the search from the right skips the parenthesis inside
    // the name, and the three characters after the last one are " S ".
    const auto end = line.rfind(')'); // the name may hold blanks and parentheses
    return end != std::string::npos && line.compare(end + 1, 3, " S ") == 0;
}

} // namespace

TEST_F(SearchManagerTest, AFloodingEngineWaitsAtTwoThousandUntilFifteenHundredRemain)
{
    // The filter takes one result per permit, so the test decides how far it gets.
    auto permits = std::make_shared<std::counting_semaphore<4096>>(0);
    auto gate = std::make_shared<ScriptedCommand>();
    gate->name = "gate";
    gate->verdict = [permits](SearchResult&) {
        permits->acquire();
        return CommandApplyResult::accept;
    };
    // The hook hands over 1,999 of these and then the last one, to test both sides of the limit of
    // 2,000.
    std::vector<SearchResult> flood;
    for (int i = 0; i < 2000; ++i)
        flood.push_back(fileResult("/data/x/report" + std::to_string(i)));

    // These are written on the engine's thread and read on the test's thread, hence atomic. The -1
    // marks a count not taken yet, which the lower bound of 0 near the end rules out.
    std::atomic<bool> passedBelowLimit{false};
    std::atomic<pid_t> engineThread{0};
    std::atomic<bool> released{false};
    std::atomic<std::int64_t> waitingAtRelease{-1};
    // Declared before the hook that reads it on the engine's thread. It is assigned before
    // search() starts that engine, so the hook finds the manager in place.
    std::shared_ptr<SearchManager> m;
    auto e = engine(SearchResultSupplier::fileSystem);
    e->before = [&](SearchDataSourceDelegate& handler) {
        // Just under the limit an engine goes on at once.
        handler.supplySearchResults(std::vector<SearchResult>(flood.begin(), flood.end() - 1), *e);
        handler.waitWhileBacklogged();
        passedBelowLimit = true;
        handler.supplySearchResults({flood.back()}, *e);
        // Published after the first waitWhileBacklogged() has returned and just before the second,
        // so that the sleep the test looks for is the one at the full backlog.
        engineThread = ::gettid();
        handler.waitWhileBacklogged();
        waitingAtRelease = m->currentProgress().numberOfItemsInQueue;
        released = true;
    };
    m = makeManager(query("report : gate", {{"gate", gate}}), {{}, {e}});
    m->search();

    // The awaited count cannot be run past: without a further permit the filter stops in its next
    // verdict, and the number of waiting results holds still until the test releases more.
    auto waitFor = [&](std::int64_t count) {
        auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit; // a safety net only
        while (m->currentProgress().numberOfItemsInQueue != count &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_EQ(m->currentProgress().numberOfItemsInQueue, count);
    };
    waitFor(2000);
    EXPECT_TRUE(passedBelowLimit);
    // The engine must be held before the filter moves on: on a loaded machine it may reach its
    // check late, find fewer than 2,000 waiting and rightly go on.
    auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit;
    while (!engineIsAsleep(engineThread) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    ASSERT_TRUE(engineIsAsleep(engineThread));
    // A result counts as waiting until its verdict is given: 2,000 less 499 leaves 1,501, one too
    // many for the engine to go on. The single permit below brings the count to 1,500 and wakes
    // it.
    permits->release(499);
    waitFor(1501);
    EXPECT_FALSE(released);
    permits->release(1);
    waitFor(1500);
    e->finished.wait();
    EXPECT_TRUE(released);
    EXPECT_LE(waitingAtRelease, 1500);
    EXPECT_GE(waitingAtRelease, 0);
    // This makes 2,500 permits in all: more than the 2,000 results need, and below the 4,096 that
    // the semaphore can hold.
    permits->release(2000);
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(owner->foundPaths.size(), 2000u);
}

// Results handed over one at a time while the filter is busy are filtered, and reach the owner, as one
// batch: no operation or main-queue hand-over of their own.
TEST_F(SearchManagerTest, ResultsHandedOverWhileTheFilterIsBusyAreGatheredIntoOneBatch)
{
    // A thousand batches of one result each, which stays under the backlog limit of 2,000, so the
    // engine can hand them all over while the gate is shut.
    std::vector<std::vector<SearchResult>> oneByOne;
    for (int i = 0; i < 1000; ++i)
        oneByOne.push_back({fileResult("/data/report" + std::to_string(i))});
    auto e = engine(SearchResultSupplier::fileSystem, oneByOne);
    auto gateOpen = std::make_shared<Signal>();
    auto m = makeManager(query("report : gate", {{"gate", gateCommand("gate", gateOpen)}}), {{}, {e}});
    m->search();
    // The gate opens only when the engine is done. Until then the filter is held in its first
    // verdict, and what arrives in the meantime has to gather behind it.
    ASSERT_TRUE(e->finished.wait());
    gateOpen->raise();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(owner->foundPaths.size(), 1000u);
    // One event for what the filter had taken before it was held, and one for everything gathered
    // since.
    EXPECT_LE(std::count(owner->events.begin(), owner->events.end(), "found"), 2);
}

TEST_F(SearchManagerTest, StopReachesEveryEngineAndWaitingEnginesReturn)
{
    std::vector<std::shared_ptr<ScriptedEngine>> all;
    SearchEngines engines;
    // The engines go into the list in this order: 0 showAppsCmd, 1 spotlightContent, then from the
    // next loop 2 CompactContentIndex, 3 FSCILiveSearch, 4 fileSystem and 5 spotlight. The test
    // later picks the file-system engine as all[4].
    for (auto s : {SearchResultSupplier::showAppsCmd, SearchResultSupplier::spotlightContent}) {
        all.push_back(engine(s));
        engines.commandBasedDataSources.push_back(all.back());
    }
    for (auto s : {SearchResultSupplier::CompactContentIndex, SearchResultSupplier::FSCILiveSearch,
                   SearchResultSupplier::fileSystem, SearchResultSupplier::spotlight}) {
        all.push_back(engine(s));
        engines.fileSystemSearchDataSources.push_back(all.back());
    }
    for (auto& e : all)
        e->runUntilStopped = true;
    // The file-system engine floods and is held back until the stop.
    std::vector<SearchResult> flood;
    // 2,500 is above the limit of 2,000, so the engine is held back after its hand-over.
    for (int i = 0; i < 2500; ++i)
        flood.push_back(fileResult("/data/x/report" + std::to_string(i)));
    auto gateOpen = std::make_shared<Signal>();
    auto blocker = gateCommand("block", gateOpen);
    all[4]->batches = {flood};

    auto m = makeManager(query("report : block", {{"block", blocker}}), engines);
    m->search();
    for (auto& e : all)
        ASSERT_TRUE(e->started.wait());
    // The flood is queued and its engine held back before the stop comes.
    auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit;
    // The full 2,500 can be reached because the limit does not cut a batch short: the whole batch
    // is queued, and only then is the engine made to wait.
    while (m->currentProgress().numberOfItemsInQueue < 2500 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_TRUE(SearchManager::anySearchesInProgress());
    m->stop();
    m->stop(); // a second stop changes nothing
    // Opened only after the stop, so that the filter is still in its first verdict when the stop
    // comes and most of the flood is waiting.
    gateOpen->raise();
    for (auto& e : all) {
        EXPECT_TRUE(e->finished.wait());
        EXPECT_EQ(e->stopCalls.load(), 1) << supplierName(e->supplier);
    }
    // Checked before the main loop is turned: the search counts as over once the engines have
    // ended, even though the owner has not been told yet.
    EXPECT_FALSE(m->searchInProgress());
    EXPECT_FALSE(SearchManager::anySearchesInProgress());
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(owner->finishedCount, 1);
    // Queued results were dropped, and are not counted down.
    EXPECT_LT(owner->foundPaths.size(), 2500u);
    EXPECT_GT(m->currentProgress().numberOfItemsInQueue, 0);
}

TEST_F(SearchManagerTest, UserCancelTellsTheOwnerAtOnceAndAgainAtTheEnd)
{
    auto e = engine(SearchResultSupplier::fileSystem);
    e->runUntilStopped = true;
    auto m = makeManager(query("report"), {{}, {e}});
    m->search();
    ASSERT_TRUE(e->started.wait());
    m->userCancel();
    // The first completion answers the cancel itself, the second comes when the engines have
    // ended. The engine runs until it is stopped, so the second one also shows that userCancel()
    // stops it.
    ASSERT_TRUE(runUntilFinished(2));
    EXPECT_EQ(owner->finishedCount, 2);
}

// Work posted to it is dropped at once on the posting thread, as when the application object is gone.
class DroppingMainQueue final : public MainQueueBackend {
  public:
    // The work is taken by value and destroyed with the call, so whatever it captured, possibly
    // the last reference to a manager, is released on the thread that posted it.
    void post(std::function<void()>) override {}
    void postAfter(Clock::Duration, std::function<void()>) override {}
    // False for every thread, so no caller is taken for the main thread and allowed to do its work
    // directly.
    bool isMainThread() const override { return false; }
};

// The manager's last reference may go on one of its own threads, in work the main queue drops; the
// stopped search still ends and the manager goes away.
TEST_F(SearchManagerTest, AStoppedSearchEndsAndGoesAwayWhileTheMainQueueDropsWork)
{
    // Bound before the manager is made, so that nothing it posts during this test reaches the
    // fixture's loop.
    MainQueue::bind(std::make_shared<DroppingMainQueue>());
    auto e = engine(SearchResultSupplier::fileSystem, {{fileResult("/data/report")}});
    e->runUntilStopped = true;
    // The manager's commands go last, when its destruction has run to its end.
    std::weak_ptr<int> destroyed;
    std::shared_ptr<SearchManager> m;
    {
        // The verdict's closure holds the token and the manager's query holds the command. At the
        // end of this block the local references are gone, so the weak pointer expires when the
        // manager has let go of its commands.
        auto token = std::make_shared<int>(0);
        destroyed = token;
        auto watch = std::make_shared<ScriptedCommand>();
        watch->name = "watch";
        watch->verdict = [token](SearchResult&) { return CommandApplyResult::accept; };
        m = makeManager(query("report : watch", {{"watch", watch}}), {{}, {e}});
    }
    m->search();
    ASSERT_TRUE(e->started.wait());
    m->stop();
    // Drops the test's reference while the manager's threads may still be busy with the stopped
    // search, which leaves the last release to one of them. That is why the end is polled for
    // below and not checked at once.
    m.reset();
    EXPECT_TRUE(e->finished.wait());
    const auto giveUp = std::chrono::steady_clock::now() + test::safetyLimit;
    while (!destroyed.expired() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(destroyed.expired()) << "releasing the manager hung";
    // Gives the fixture's own loop back as the main queue.
    MainQueue::bind(loop);
}

TEST_F(SearchManagerTest, WhichEnginesRun)
{
    struct Case {
        const char* what;
        std::string text;
        bool filterOnly;     // the command only narrows what others find
        bool coveringPlaces; // a command engine covers places itself
        bool fileEnginesRun;
    };
    // The file engines run when the query has words and no command engine covers places. Words
    // alone start them, a remembered place replaces them, and a filter with no words has nothing
    // for them to look for; with "report" before the same filter they run again.
    const Case cases[] = {
        {"word search", "report", false, false, true},
        {"word search with places", "report", false, true, false},
        {"filter command without words", ": only", true, false, false},
        {"filter command with words", "report : only", true, false, true},
    };
    for (const auto& c : cases) {
        auto apps = engine(SearchResultSupplier::showAppsCmd);
        auto content = engine(SearchResultSupplier::spotlightContent);
        if (c.coveringPlaces)
            content->places = {"/data/remembered"};
        auto files = engine(SearchResultSupplier::fileSystem);
        auto supplied = engine(SearchResultSupplier::MailSearchDataSource);
        auto only = std::make_shared<ScriptedCommand>();
        only->name = "only";
        only->onlyAFilter = c.filterOnly;
        only->sources = {supplied};
        // The "show apps" engine is also supplied by a command: it runs once.
        only->sources.push_back(apps);
        // The owner is shared by the cases and its count goes on rising, so each case waits for an
        // increase and not for a fixed number.
        auto before = owner->finishedCount;
        auto m = makeManager(query(c.text, {{"only", only}}), {{apps, content}, {files}});
        m->search();
        ASSERT_TRUE(loop->runUntil([&] { return owner->finishedCount > before; })) << c.what;
        EXPECT_EQ(apps->runs.load(), 1) << c.what;
        EXPECT_EQ(content->runs.load(), 1) << c.what;
        EXPECT_EQ(files->runs.load(), c.fileEnginesRun ? 1 : 0) << c.what;
        // Engines that commands supply run whether the query has words or not.
        EXPECT_EQ(supplied->runs.load(), c.text.find(':') != std::string::npos ? 1 : 0) << c.what;
    }
}

// The test never calls stop(). The two engines that run until stopped end only because the manager
// stops them once the file engine is done; otherwise the search would not finish.
TEST_F(SearchManagerTest, EarlyStoppingEnginesEndWhenEveryOtherEngineHasEnded)
{
    auto apps = engine(SearchResultSupplier::showAppsCmd);
    apps->runUntilStopped = true;
    auto spotlight = engine(SearchResultSupplier::spotlight);
    spotlight->runUntilStopped = true;
    auto files = engine(SearchResultSupplier::fileSystem, {{fileResult("/data/report")}});
    auto m = makeManager(query("report"), {{apps}, {files, spotlight}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    // At least one stop is required, not exactly one: here it matters only that the manager asked
    // the engine to end.
    EXPECT_GE(apps->stopCalls.load(), 1);
    EXPECT_GE(spotlight->stopCalls.load(), 1);
    EXPECT_EQ(owner->foundPaths, (std::vector<std::string>{"/data/report"}));
}

TEST_F(SearchManagerTest, AnOrOfEngineCommandsRunsOnlyTheirEngines)
{
    auto apps = engine(SearchResultSupplier::showAppsCmd);
    auto files = engine(SearchResultSupplier::fileSystem, {{fileResult("/data/other")}});
    // /mail/both comes from both commands' engines and must reach the owner once. The query has no
    // words, so the names need not match anything.
    auto first = engine(SearchResultSupplier::MailSearchDataSource,
                        {{fileResult("/mail/one"), fileResult("/mail/both")}});
    auto second =
        engine(SearchResultSupplier::sidebar, {{fileResult("/side/two"), fileResult("/mail/both")}});
    auto q = query(": srca or srcb", sourceCommands(first, second));
    // Makes sure that the text was parsed into an "or" with engine commands under it. With another
    // parse the checks below would not be testing this rule.
    ASSERT_TRUE(q.parsed().booleanExpr().hasCommandLeafUnderOr(q.parsed().dataSourceLeafIndices()))
        << q.parsed().booleanExpr().description();
    auto m = makeManager(q, {{apps}, {files}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    // Neither the general command engine nor the file engine runs, so /data/other is never
    // supplied.
    EXPECT_EQ(apps->runs.load(), 0);
    EXPECT_EQ(files->runs.load(), 0);
    EXPECT_EQ(asSet(owner->foundPaths), (std::multiset<std::string>{"/mail/one", "/mail/both", "/side/two"}));
}

// Thousands of files a second are read in content searches: the owner hears the latest one per turn.
TEST_F(SearchManagerTest, FilesReadBetweenTwoTurnsOfTheMainQueueReachTheOwnerAsTheLatestOne)
{
    auto e = engine(SearchResultSupplier::fileSystem);
    // The hook uses these by reference on the engine's thread. They outlive it because the test
    // waits for the end of the search before it returns.
    Signal reported, more;
    e->before = [&](SearchDataSourceDelegate& handler) {
        handler.searchingInsideFile("a.txt", true, 0);
        handler.searchingInsideFile("a.txt", false, 100);
        handler.searchingInsideFile("b.txt", true, 0);
        reported.raise();
        more.wait();
        handler.searchingInsideFile("c.txt", true, 0);
    };
    auto m = makeManager(query("report"), {{}, {e}});
    m->search();
    // The main loop is not turned during this wait, so all three reports come in before the owner
    // hears of any. b.txt is the latest and replaces both reports of a.txt.
    ASSERT_TRUE(reported.wait());
    // The owner must have "begin" and b.txt before the engine goes on; otherwise c.txt could
    // replace b.txt in the same turn.
    ASSERT_TRUE(loop->runUntil([&] { return owner->events.size() >= 2; }));
    more.raise();
    ASSERT_TRUE(runUntilFinished());
    std::vector<std::string> expected = {"begin", "inside b.txt", "inside c.txt", "finished"};
    EXPECT_EQ(owner->events, expected);
}

TEST_F(SearchManagerTest, ProgressIsReportedAtMostEveryQuarterSecond)
{
    auto e = engine(SearchResultSupplier::fileSystem);
    Signal reported, more;
    e->before = [&](SearchDataSourceDelegate& handler) {
        // The clock stands still in this hook, so only the first of these calls makes a progress
        // event of its own. The 4 folders and 2 files that follow are added to the totals and wait
        // for the next report; the file name and the invalid query are passed on without that
        // delay.
        handler.supplySearchedDirectoriesProgress(3);
        handler.supplySearchedDirectoriesProgress(4);
        handler.supplyIncreaseNumberOfFilesContentSearched(2);
        handler.searchingInsideFile("a.pdf", true, 50);
        handler.searchInvalidQuery();
        reported.raise();
        more.wait();
        handler.supplySearchedDirectoriesProgress(1);
    };
    auto m = makeManager(query("report"), {{}, {e}});
    m->search();
    ASSERT_TRUE(reported.wait());
    ASSERT_TRUE(loop->runUntil([&] { return owner->events.size() >= 4; }));
    // The test's clock moves only by hand. 0.3 seconds is past the quarter second, and it must be
    // set before the engine goes on, so that its last call is due for a report.
    clock->advance(0.3);
    more.raise();
    ASSERT_TRUE(runUntilFinished());
    std::vector<std::string> expected = {"begin",   "progress", "inside a.pdf",
                                         "invalid", "progress", "finished"};
    EXPECT_EQ(owner->events, expected);
    ASSERT_EQ(owner->progressReports.size(), 2u);
    // The calls give increments, not totals: 3 + 4 + 1 makes 8. The second report therefore
    // includes the 4 that came too early to be reported alone.
    EXPECT_EQ(owner->progressReports[1].numberOfDirectoriesSearched, 8);
    EXPECT_EQ(owner->progressReports[1].numberOfFilesContentSearched, 2);
}

TEST_F(SearchManagerTest, AnySearchesInProgressFollowsLiveManagers)
{
    auto e = engine(SearchResultSupplier::fileSystem);
    e->runUntilStopped = true;
    auto m = makeManager(query("report"), {{}, {e}});
    // A manager that exists but has not started a search does not count.
    EXPECT_FALSE(SearchManager::anySearchesInProgress());
    m->search();
    ASSERT_TRUE(e->started.wait());
    EXPECT_TRUE(SearchManager::anySearchesInProgress());
    // Stops the engine directly and not through the manager, so the search has to leave the count
    // by its normal end.
    e->searchShouldStop(); // the engine ends by itself
    ASSERT_TRUE(runUntilFinished());
    EXPECT_FALSE(SearchManager::anySearchesInProgress());
    m.reset();
    EXPECT_FALSE(SearchManager::anySearchesInProgress());
}

TEST_F(SearchManagerTest, WithoutWordsOrCommandsEveryResultIsRejected)
{
    // With no words the command-based engine still runs and the file engine does not. What the
    // former supplies is dropped, because there is neither a word nor a command that could accept
    // it.
    auto apps = engine(SearchResultSupplier::showAppsCmd, {{fileResult("/data/x")}});
    auto files = engine(SearchResultSupplier::fileSystem, {{fileResult("/data/y")}});
    auto m = makeManager(query(""), {{apps}, {files}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(apps->runs.load(), 1);
    EXPECT_EQ(files->runs.load(), 0);
    EXPECT_TRUE(owner->foundPaths.empty());
}

TEST_F(SearchManagerTest, ACommandAreaBeyondTheWordLimitIsReportedInvalidAndSearchesNothing)
{
    auto files = engine(SearchResultSupplier::fileSystem, {{fileResult("/data/report")}});
    std::string text = "report :";
    // The loop runs up to and including the limit, which makes one word more than the command area
    // may hold.
    for (std::size_t i = 0; i <= BooleanParser::maxTokens; ++i)
        text += " w";
    auto m = makeManager(query(text), {{}, {files}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(files->runs.load(), 0);
    // The word "report" before the colon would match the supplied file, but the invalid command
    // area ends the whole search before an engine starts. The owner still gets a begin and a
    // finish around the error.
    EXPECT_EQ(owner->events, (std::vector<std::string>{"begin", "invalid", "finished"}));
}

TEST_F(SearchManagerTest, CommandsAndNameWordsDecideTogether)
{
    auto excl = std::make_shared<ScriptedCommand>();
    excl->name = "excl";
    excl->verdict = [](SearchResult& r) {
        return r.path.find("keep") != std::string::npos ? CommandApplyResult::accept
                                                        : CommandApplyResult::exclude;
    };
    struct Case {
        const char* text;
        std::multiset<std::string> found;
    };
    // By default word and command must both agree, so only "keep screenshot.png" passes. With OR
    // one is enough: screenshot.png passes by its name and keep.png by the command, while
    // other.png has neither. In the last case the command is known to the query but not used in
    // its text.
    const Case cases[] = {
        {"screenshot : excl", {"/d/keep screenshot.png"}},
        {"screenshot OR : excl", {"/d/keep screenshot.png", "/d/screenshot.png", "/d/keep.png"}},
        {"screenshot", {"/d/keep screenshot.png", "/d/screenshot.png"}},
    };
    for (const auto& c : cases) {
        auto before = owner->finishedCount;
        // The paths of the case before are cleared because the owner is shared; the finished count
        // is compared with its earlier value instead.
        owner->foundPaths.clear();
        auto e = engine(SearchResultSupplier::fileSystem,
                        {{fileResult("/d/keep screenshot.png"), fileResult("/d/screenshot.png"),
                          fileResult("/d/keep.png"), fileResult("/d/other.png")}});
        auto m = makeManager(query(c.text, {{"excl", excl}}), {{}, {e}});
        m->search();
        ASSERT_TRUE(loop->runUntil([&] { return owner->finishedCount > before; })) << c.text;
        EXPECT_EQ(asSet(owner->foundPaths), c.found) << c.text;
    }
}

// An asterisk word must begin (or end) the name, or the words of the name that hold it.
TEST_F(SearchManagerTest, AsteriskWordsPlaceTheirWordsInTheName)
{
    struct Case {
        const char* text;
        std::multiset<std::string> found;
    };
    // For report* the name itself must begin with the word, so "annual report.pdf" drops out. With
    // two such words that file passes: ann begins the name and report a later word, whereas
    // "my_annual report.pdf" begins with neither. *report finds nothing, as all the names end in
    // their extension.
    const Case cases[] = {
        {"report*", {"/d/report 2024.pdf"}},
        {"report* ann*", {"/d/annual report.pdf"}},
        {"*report", {}},
    };
    for (const auto& c : cases) {
        auto before = owner->finishedCount;
        owner->foundPaths.clear();
        auto e = engine(SearchResultSupplier::fileSystem,
                        {{fileResult("/d/report 2024.pdf"), fileResult("/d/annual report.pdf"),
                          fileResult("/d/my_annual report.pdf")}});
        auto m = makeManager(query(c.text), {{}, {e}});
        m->search();
        ASSERT_TRUE(loop->runUntil([&] { return owner->finishedCount > before; })) << c.text;
        EXPECT_EQ(asSet(owner->foundPaths), c.found) << c.text;
    }
}

TEST_F(SearchManagerTest, AFileListedWithoutItsAttributesIsKeptWithThemAndOneGoneSinceIsDropped)
{
    const auto kept = (folder.path / "report.txt").string();
    std::ofstream(kept) << std::string(123, 'x');
    // utimensat takes the access time first and the modification time second, which is the order
    // the two date checks at the end rely on.
    const timespec times[2] = {{1700000000, 0}, {1600000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), times, 0), 0);
    // Builds a result as an engine gives it when it has read only the listing: no size and no
    // dates, and a mark saying so. The values checked below must therefore have been read from the
    // disk by the manager.
    const auto listed = [](const std::string& path) {
        return SearchResult({.supplier = SearchResultSupplier::fileSystem,
                             .path = path,
                             .isRegularFile = true,
                             .attributesUnread = true});
    };
    auto files = engine(SearchResultSupplier::fileSystem,
                        {{listed(kept), listed((folder.path / "old report.txt").string())}});
    auto m = makeManager(query("report"), {{}, {files}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    // "old report.txt" holds the word too but was never created, so reading its attributes fails
    // and it is dropped.
    ASSERT_EQ(owner->foundResults.size(), 1u);
    const SearchResult& found = owner->foundResults.front();
    EXPECT_EQ(found.path, kept);
    EXPECT_FALSE(found.attributesUnread);
    EXPECT_EQ(found.size, 123u);
    EXPECT_EQ(found.modDate, 1600000000);
    EXPECT_EQ(found.lastAccessDate, 1700000000);
}

TEST(SearchManagerSplitPath, FindsTheFoldersWhoseNamesHoldAWord)
{
    struct Case {
        const char* path;
        std::vector<std::string> words;
        std::vector<std::string> folders;
    };
    // Folders come in the order of the words and not of the path, as the case with PROJ and data
    // shows. Each occurrence of a word adds an entry: "a" is twice in Data, so that folder is
    // listed twice. Case is ignored beyond ASCII too, the path keeps its own spelling without the
    // trailing slash, and an empty word finds nothing.
    const Case cases[] = {
        {"/Volumes/Data/Projects/app/", {"proj"}, {"/Volumes/Data/Projects"}},
        {"/Volumes/Data/Projects/app/",
         {"a"},
         {"/Volumes/Data", "/Volumes/Data", "/Volumes/Data/Projects/app"}},
        {"/Volumes/Data/Projects/app/", {"PROJ", "data"}, {"/Volumes/Data/Projects", "/Volumes/Data"}},
        {"/home/u/CAF\xC3\x89/", {"caf\xC3\xA9"}, {"/home/u/CAF\xC3\x89"}},
        // The Kelvin sign folds to "k": an ASCII path can hold a word that is not ASCII.
        {"/home/Kiwi/", {"\xE2\x84\xAAiwi"}, {"/home/Kiwi"}},
        {"/home/kk/", {"\xE2\x84\xAA\xE2\x84\xAA"}, {"/home/kk"}},
        {"/home/u/", {"doc"}, {}},
        {"/home/u/", {""}, {}},
        {"/", {"a"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchManager::splitPath(c.path, c.words), c.folders) << c.path;
}

TEST_F(SearchManagerTest, TheQueryLocationLimitsResultsUnlessAResultIgnoresIt)
{
    auto remembered = fileResult("/data/elsewhere/report.txt", SearchResultSupplier::KnownDirectoriesSearch);
    remembered.ignoreSearchLocation = true;
    // /data/inside begins with the same letters as the chosen /data/in but is another folder, so
    // its file is left out.
    auto e = engine(SearchResultSupplier::fileSystem,
                    {{fileResult("/data/in/report.txt"), fileResult("/data/inside/report.txt"),
                      fileResult("/data/out/report.txt"), remembered}});
    auto m = makeManager(query("report", {}, SearchLocation::fromURLs({"/data/in"}, "in")), {{}, {e}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(asSet(owner->foundPaths),
              (std::multiset<std::string>{"/data/in/report.txt", "/data/elsewhere/report.txt"}));
}

TEST_F(SearchManagerTest, AnOrOfEngineCommandsWithAWordAlsoRunsTheFileEngines)
{
    auto apps = engine(SearchResultSupplier::showAppsCmd);
    auto files = engine(SearchResultSupplier::fileSystem,
                        {{fileResult("/data/report.txt"), fileResult("/mail/report 1")}});
    auto first = engine(SearchResultSupplier::MailSearchDataSource,
                        {{fileResult("/mail/report 1"), fileResult("/mail/x")}});
    auto second = engine(SearchResultSupplier::sidebar, {{fileResult("/side/report 2")}});
    // The word makes the file engine run, but its own /data/report.txt is rejected, as neither
    // srca nor srcb supplied it, and /mail/x lacks the word. "/mail/report 1" comes from the file
    // engine and from srca; it must pass once, even if the file engine's copy is judged and
    // rejected first.
    auto m = makeManager(query("report : srca or srcb", sourceCommands(first, second)), {{apps}, {files}});
    m->search();
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(apps->runs.load(), 0);
    EXPECT_EQ(files->runs.load(), 1);
    // Only what a leaf engine supplied and whose name holds the word passes.
    EXPECT_EQ(asSet(owner->foundPaths), (std::multiset<std::string>{"/mail/report 1", "/side/report 2"}));
}

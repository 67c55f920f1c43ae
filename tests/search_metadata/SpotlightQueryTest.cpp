/*
 * Runs SpotlightQuery on a worker thread while the test thread plays the main queue, first over an
 * index with scripted answers, then over a private Tracker store. perform blocks the worker until
 * the query ends; results reach its handler one at a time, and an empty optional marks the end.
 * The run loop and the query share a manual clock, so watchdog time passes only when a test
 * advances it. A test therefore lets the index answer, runs the loop, waits for the pass, and only
 * then looks at what was handed over.
 */
#include "search/metadata/SpotlightQuery.h"

#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/metadata/NoMetadataIndex.h"
#include "tests/core/TempFolder.h"
#include "tests/search_metadata/SpotlightTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

namespace tarnivo {
namespace {

using testing::HandedResults;
using testing::indexItem;
using testing::RecordingDelegate;
using testing::ScriptedMetadataIndex;

// The test thread owns the loop and the clock, and the worker sits inside perform. What both touch
// is either atomic, such as returned, or locked inside HandedResults.
class SpotlightQueryTest : public ::testing::Test {
  protected:
    SpotlightQueryTest() { MainQueue::bind(loop); }
    ~SpotlightQueryTest() override
    {
        // A failed assertion can leave a test while perform still blocks. Stopping the query lets
        // join return, and destroying a std::thread that is still joinable would terminate the
        // process.
        if (worker.joinable()) {
            query->stop();
            worker.join();
        }
        // Blocks still queued run here, while the fixture's members exist and the loop is still
        // bound.
        loop->runUntilIdle();
        MainQueue::unbind();
    }

    // Runs perform on an engine thread and waits until the index query has been started.
    void start(const std::string& text, std::vector<std::string> scopes = {})
    {
        // text and scopes are captured by value because start returns while perform is still
        // running.
        worker = std::thread([this, text, scopes] {
            query->perform(text, scopes, SearchResultSupplier::spotlight, false, &delegate,
                           [this](std::optional<SearchResult> result) {
                               // Called before add takes its lock, so a test can block in the hook
                               // and still read handed meanwhile.
                               if (beforeAdd)
                                   beforeAdd(result);
                               handed.add(std::move(result));
                           });
            // Set only once perform has come back, so a false value shows that the call is still
            // waiting.
            returned = true;
        });
        // The scripted index query raises starts when it begins gathering. The loop is run while
        // waiting, so work posted to the main queue can proceed.
        ASSERT_TRUE(loop->runUntil([&] { return index->last()->starts.load() == 1; }));
    }

    // The index answers; the notification is handled and its pass runs to its end.
    void answer(MetadataQuery::Results results)
    {
        index->last()->answer(std::move(results));
        // The loop has to run before the wait: until then the notification is still queued and
        // there is no pass to wait for.
        loop->runUntilIdle();
        query->waitUntilPassesFinished();
    }

    // One watchdog period later.
    void tick(double seconds = SpotlightQuery::watchdogInterval)
    {
        // Advancing the clock runs nothing by itself; a timer that has come due fires when the
        // loop runs.
        clock->advance(seconds);
        loop->runUntilIdle();
    }

    void joinWorker()
    {
        // Blocks until perform returns, so the query must have ended first, by stop or by the
        // watchdog. Afterwards the thread is no longer joinable and the destructor leaves it
        // alone.
        worker.join();
        EXPECT_TRUE(returned);
    }

    // Members are built in the order declared: defaults needs the folder, the loop needs the
    // clock, and the query needs index, clock and defaults.
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>(clock);
    std::shared_ptr<ScriptedMetadataIndex> index = std::make_shared<ScriptedMetadataIndex>();
    std::shared_ptr<SpotlightQuery> query = SpotlightQuery::create({index, clock, &defaults});
    RecordingDelegate delegate;
    HandedResults handed;
    // Empty unless a test sets it, which must happen before start because the handing thread reads
    // it without a lock.
    std::function<void(const std::optional<SearchResult>&)> beforeAdd;
    std::thread worker;
    std::atomic<bool> returned{false};
};

TEST_F(SpotlightQueryTest, MalformedTextReportsOnceEndsAndReturnsAtOnce)
{
    // In order: empty, blank, a comparison without its right side, an unbalanced parenthesis, an
    // unclosed quote and an unknown modifier letter.
    const std::vector<std::string> texts = {"",
                                            "   ",
                                            "kMDItemFSName ==",
                                            "((kMDItemFSSize > 1)",
                                            "kMDItemFSName like[cd] \"*open",
                                            "kMDItemFSName like[x] 'a'"};
    for (const auto& text : texts) {
        // Each text needs a fresh query, because a bad text leaves its query stopped and a stopped
        // query performs nothing.
        auto q = SpotlightQuery::create({index, clock, &defaults});
        RecordingDelegate errors;
        HandedResults lists;
        // On this very thread: perform must not wait for anything when the text is not a predicate.
        q->perform(text, {}, SearchResultSupplier::spotlight, false, &errors,
                   [&](std::optional<SearchResult> result) { lists.add(std::move(result)); });
        // Gives anything posted to the main queue its chance, so a second report or a late start
        // would show in the counts below.
        loop->runUntilIdle();
        EXPECT_EQ(errors.invalidQueries, 1) << text;
        EXPECT_EQ(lists.calls().size(), 1u) << text;
        EXPECT_EQ(lists.endSignals(), 1) << text;
        EXPECT_EQ(index->last()->starts, 0) << text;
        EXPECT_TRUE(q->isStopped());
    }
    // Without an error delegate nothing is reported, and the query still ends.
    HandedResults lists;
    query->perform("NOT", {}, SearchResultSupplier::spotlight, false, nullptr,
                   [&](std::optional<SearchResult> result) { lists.add(std::move(result)); });
    // The loop is not run in between, so the end signal must have been given by the time perform
    // returns.
    EXPECT_EQ(lists.endSignals(), 1);
}

TEST_F(SpotlightQueryTest, EachItemArrivesAloneAndEveryUpdateSendsAllAgain)
{
    start("kMDItemFSSize > 0", {"/data"});
    // The scripted query stores scopes before it raises starts, and start waited for that count,
    // so the test thread can read them here.
    EXPECT_EQ(index->last()->scopes, std::vector<std::string>{"/data"}) << "the location narrows the index";
    answer({indexItem("/data/a.txt"), indexItem("/data/Folder", true)});
    ASSERT_EQ(handed.calls().size(), 2u);
    const auto results = handed.results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(delegate.backlogWaits, 2) << "every item handed over waits while the receiver is backlogged";
    EXPECT_EQ(results[0].path, "/data/a.txt");
    EXPECT_FALSE(results[0].isDirectory);
    EXPECT_EQ(results[1].path, "/data/Folder");
    EXPECT_TRUE(results[1].isDirectory) << "a folder from the index arrives as a folder";
    EXPECT_EQ(results[0].size, 10u);
    EXPECT_EQ(results[0].modDate, 1600000000);
    EXPECT_EQ(results[0].creationDate, 1500000000);
    // indexItem sets no last-used date, and a missing one arrives as 0 instead of causing the item
    // to be skipped.
    EXPECT_EQ(results[0].lastAccessDate, 0);
    EXPECT_EQ(results[0].searchResultSuppliedBy, SearchResultSupplier::spotlight);
    EXPECT_FALSE(results[0].checkToSeeIfItExists);
    EXPECT_FALSE(results[0].tags.has_value()) << "Tags column hidden";

    // An update is not a difference: the second pass hands over all three items again, which makes
    // 2 + 3 = 5 paths in all.
    answer({indexItem("/data/a.txt"), indexItem("/data/Folder", true), indexItem("/data/b.txt")});
    EXPECT_EQ(handed.paths(), (std::vector<std::string>{"/data/a.txt", "/data/Folder", "/data/a.txt",
                                                        "/data/Folder", "/data/b.txt"}));
    // Having answered does not end the query; it stays open for further updates.
    EXPECT_FALSE(returned);

    // Stopping twice must still give one end signal and one stop of the index query.
    query->stop();
    query->stop();
    joinWorker();
    EXPECT_EQ(handed.endSignals(), 1);
    EXPECT_FALSE(handed.calls().back().has_value()) << "the end signal is the last call";
    loop->runUntilIdle();
    EXPECT_EQ(index->last()->stops, 1);
    EXPECT_EQ(delegate.invalidQueries, 0);
}

TEST_F(SpotlightQueryTest, IncompleteItemsAreSkippedAndTagsFollowTheColumn)
{
    defaults.set("tagsIsVisible", true);
    // The content change date is missing. Such an item must cause no call at all, since an empty
    // call would read as the end signal.
    std::map<std::string, MetadataValue> noModDate{{MetadataAttribute::path, std::string("/x/no-date")},
                                                   {MetadataAttribute::fsSize, std::int64_t{1}},
                                                   {MetadataAttribute::fsCreationDate, MetadataDate{1}}};
    // A copy of a complete item's attributes, so only the tags and the last-used date differ from
    // the untagged one.
    std::map<std::string, MetadataValue> tagged = indexItem("/x/tagged")->attributes();
    tagged[MetadataAttribute::userTags] = std::vector<std::string>{"Red", "Work"};
    tagged[MetadataAttribute::lastUsedDate] = MetadataDate{1700000000.9};
    start("kMDItemFSSize > 0");
    answer({std::make_shared<MetadataItem>(noModDate, false), indexItem("/x/untagged"),
            std::make_shared<MetadataItem>(tagged, false)});
    // Counts raw calls as well, because results() leaves out empty ones and would hide a stray end
    // signal.
    ASSERT_EQ(handed.calls().size(), 2u);
    const auto results = handed.results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].path, "/x/untagged");
    EXPECT_EQ(results[0].tags, std::vector<std::string>{}) << "shown column, untagged file: empty list";
    EXPECT_EQ(results[1].tags, (std::vector<std::string>{"Red", "Work"}));
    EXPECT_EQ(results[1].lastAccessDate, 1700000000) << "fraction dropped";
}

TEST_F(SpotlightQueryTest, AnEmptyAnswerEndsTwoToFourAndAHalfSecondsAfterGathering)
{
    start("kMDItemFSSize > 0");
    // The watchdog's 2.5 s period counts from the start, not from the answer. With gathering at 1
    // s, the firings at 2.5 s and 5 s come 1.5 s and 4 s after it.
    tick(1.0);
    answer({});
    // The first firing, 1.5 s after gathering, is too early; the next, at 4 s, ends the query.
    tick(1.5);
    EXPECT_FALSE(query->isStopped());
    tick();
    EXPECT_TRUE(query->isStopped());
    joinWorker();
    // The single call is the end signal; an answer without items hands over nothing else.
    EXPECT_EQ(handed.calls().size(), 1u);
    EXPECT_EQ(handed.endSignals(), 1);
}

TEST_F(SpotlightQueryTest, ALaterPassStillRunningIsNotCutShort)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, release = false;
    // Holds the pass inside its item /p/hold until the test releases it. Both flags change under
    // the mutex and are waited for by predicate, so it does not matter which thread arrives first.
    beforeAdd = [&](const std::optional<SearchResult>& result) {
        if (!result || result->path != "/p/hold")
            return;
        std::unique_lock lock(mutex);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    start("kMDItemFSSize > 0");
    answer({indexItem("/p/one")});
    // The second pass begins 1 s after the first ended and is held inside its first item.
    tick(1.0);
    // The answer helper cannot be used here: it waits for the pass to finish, and this one is held
    // until release is set.
    index->last()->answer({indexItem("/p/hold"), indexItem("/p/two")});
    loop->runUntilIdle();
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    // 2.5 s after the first pass ended, while the second still runs: the query goes on.
    tick(1.5);
    EXPECT_FALSE(query->isStopped());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    // The clock has not moved since 2.5 s, so the held pass ends at that time and the firing at 5
    // s finds 2.5 s of quiet.
    query->waitUntilPassesFinished();
    EXPECT_EQ(handed.paths(), (std::vector<std::string>{"/p/one", "/p/hold", "/p/two"}))
        << "the later pass ran to its end";
    // Quiet for 2.5 s after that pass: the end.
    tick();
    EXPECT_TRUE(query->isStopped());
    joinWorker();
    EXPECT_FALSE(handed.calls().back().has_value());
}

TEST_F(SpotlightQueryTest, AnIndexThatNeverAnswersIsGivenUpAfterAMinute)
{
    start("kMDItemFSSize > 0");
    // 24 periods of 2.5 s make exactly 60 s, which is still within the limit; the 25th, at 62.5 s,
    // ends the query.
    for (int i = 0; i < 24; ++i)
        tick(); // 60 s
    EXPECT_FALSE(query->isStopped());
    tick();
    EXPECT_TRUE(query->isStopped());
    joinWorker();
    EXPECT_EQ(handed.endSignals(), 1);
}

TEST_F(SpotlightQueryTest, AStoppedQueryPerformsNothing)
{
    // Stopped before perform, the query hands over nothing, not even an end signal, unlike one
    // that ends on a bad text.
    query->stop();
    query->perform("kMDItemFSSize > 0", {}, SearchResultSupplier::spotlight, false, &delegate,
                   [&](std::optional<SearchResult> result) { handed.add(std::move(result)); });
    loop->runUntilIdle();
    EXPECT_EQ(index->last()->starts, 0);
    EXPECT_TRUE(handed.calls().empty());
}

TEST_F(SpotlightQueryTest, ASessionWithoutAnIndexEndsAtOnceAndStillReportsBadText)
{
    const auto none = std::make_shared<NoMetadataIndex>();
    // One well-formed text and one that lacks its right side: both end at once, but only the
    // second is reported.
    for (const std::string text : {"kMDItemTextContent like[cd] \"*word*\"", "kMDItemFSName =="}) {
        auto q = SpotlightQuery::create({none, clock, &defaults});
        RecordingDelegate errors;
        HandedResults lists;
        // The main queue is never run here, so no watchdog can end the query.
        std::promise<void> done;
        // perform runs on its own thread so that, if it blocked, the timed wait would fail after a
        // minute. The stop that follows then lets join return, and after a normal end it must add
        // no second end signal.
        std::thread engine([&] {
            q->perform(text, {}, SearchResultSupplier::spotlightContent, true, &errors,
                       [&](std::optional<SearchResult> result) { lists.add(std::move(result)); });
            done.set_value();
        });
        EXPECT_EQ(done.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready) << text;
        q->stop();
        engine.join();
        EXPECT_EQ(lists.calls().size(), 1u) << text;
        EXPECT_EQ(lists.endSignals(), 1) << text;
        EXPECT_EQ(errors.invalidQueries, text.ends_with("==") ? 1 : 0) << text;
    }
}

TEST_F(SpotlightQueryTest, ContentQueriesAskForSummaryLines)
{
    // start is not used because it passes the file supplier and false. Here there is no delegate
    // either, so items must be handed over without one to wait on.
    worker = std::thread([this] {
        query->perform("kMDItemTextContent contains 'x'", {}, SearchResultSupplier::spotlightContent, true,
                       nullptr,
                       [this](std::optional<SearchResult> result) { handed.add(std::move(result)); });
    });
    ASSERT_TRUE(loop->runUntil([&] { return index->last()->starts.load() == 1; }));
    answer({indexItem("/c/doc.txt")});
    ASSERT_EQ(handed.calls().size(), 1u);
    const auto results = handed.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].searchResultSuppliedBy, SearchResultSupplier::spotlightContent);
    EXPECT_TRUE(results[0].tryCollectSummaryLines);
    EXPECT_TRUE(results[0].searchResultMatchUsingContent);
}

} // namespace
} // namespace tarnivo

namespace tarnivo {
namespace {

// The same arrangement over a real store: the index answers in real time, while the watchdog still
// follows the manual clock.
class SpotlightQueryOverTracker : public ::testing::Test {
  protected:
    SpotlightQueryOverTracker() { MainQueue::bind(loop); }
    ~SpotlightQueryOverTracker() override
    {
        // Done even when a test has already ended its query, as a repeated stop changes nothing.
        query->stop();
        if (worker.joinable())
            worker.join();
        loop->runUntilIdle();
        MainQueue::unbind();
    }

    void start(const std::string& text)
    {
        worker = std::thread([this, text] {
            query->perform(text, {}, SearchResultSupplier::spotlight, false, nullptr,
                           [this](std::optional<SearchResult> result) { handed.add(std::move(result)); });
        });
    }

    // Waits for `count` items in all, then for the pass that brought them to end.
    std::vector<std::string> waitForItems(std::size_t count)
    {
        // count is a running total over all passes, not the size of the latest one.
        EXPECT_TRUE(loop->runUntil([&] { return handed.paths().size() >= count; }))
            << "no answer from the index";
        // The total can be reached before the pass is over; waiting for its end lets any surplus
        // item show up in the returned paths.
        query->waitUntilPassesFinished();
        return handed.paths();
    }

    // Declared before the query, which is created over this store's index.
    testing::PrivateTrackerStore store;
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>(clock);
    std::shared_ptr<SpotlightQuery> query = SpotlightQuery::create({store.index, clock, &defaults});
    HandedResults handed;
    std::thread worker;
};

TEST_F(SpotlightQueryOverTracker, AnAddedFilePostsAnUpdateAndTheNextPassSendsEverythingAgain)
{
    store.add("/u/alpha.txt");
    store.add("/u/Folder.txt", 4096, "2020-06-01T12:00:00Z", true);
    store.add("/u/other.md");
    // The pattern matches names, so the folder called Folder.txt is found too and other.md is not.
    start(R"(kMDItemFSName like "*.txt")");
    auto first = waitForItems(2);
    // Sorted because no order of items within a pass is relied on.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"/u/Folder.txt", "/u/alpha.txt"}));
    for (const auto& result : handed.results())
        EXPECT_EQ(result.isDirectory, result.path == "/u/Folder.txt") << "the index's folder flag";

    store.add("/u/beta.txt");
    auto paths = waitForItems(5);
    ASSERT_EQ(paths.size(), 5u);
    // Skips the two paths of the first pass, leaving the three that the update sent.
    std::vector<std::string> second(paths.begin() + 2, paths.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, (std::vector<std::string>{"/u/Folder.txt", "/u/alpha.txt", "/u/beta.txt"}));

    clock->advance(SpotlightQuery::watchdogInterval);
    loop->runUntilIdle();
    EXPECT_TRUE(query->isStopped());
    worker.join();
    EXPECT_EQ(handed.endSignals(), 1);
}

TEST_F(SpotlightQueryOverTracker, NamesMatchIgnoringCaseAndDiacritics)
{
    // The bytes C3 A9 are é in UTF-8. With [cd] both this name and CAFE.md match cafe, while
    // chair.txt does not.
    store.add("/n/Caf\xC3\xA9.txt");
    store.add("/n/CAFE.md");
    store.add("/n/chair.txt");
    start(R"(kMDItemFSName like[cd] "*cafe*")");
    auto paths = waitForItems(2);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/n/CAFE.md", "/n/Caf\xC3\xA9.txt"}));
}

} // namespace
} // namespace tarnivo

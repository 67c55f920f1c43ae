/*
 * Runs the search logic of one window against fake views and fake managers. type() puts a text in
 * the views and calls doSearch(), which makes a manager when the text is to be searched; found()
 * and finish() then play the engine, and results pass through a bucket to addResults(), where a
 * test reads them from batches. Each search adds its own entry to managers, so an index names a
 * search and the size tells how many began. Time moves through wait(), and status() runs the loop
 * before it reads the text.
 */
#include "window/QueryWindowSearch.h"

#include "tests/window/FakeSearchManager.h"

#include "query/TextSupport.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// Records what the search asks of its window. Clearing empties batches, so it holds what a user
// would still see, and an empty location plays a disk that is not there yet.
struct FakeViews final : QueryWindowSearchViews {
    std::string text;
    std::optional<SearchLocation> location = SearchLocation::fromURLs({"/tmp"}, std::nullopt);
    std::vector<std::vector<std::string>> batches;
    int clears = 0, started = 0, stopped = 0, rowWorkCancels = 0, problemsShown = 0;
    std::string title;
    std::int64_t iconsFit = 24;

    std::string queryText() const override { return text; }
    // As the field does: one parse for each text.
    std::shared_ptr<const QueryContainer> parsedQuery() const override
    {
        // The same object comes back until the text changes; the test of older searches compares
        // its address to tell a shared parse from a new one.
        if (!parse || parse->baseString() != text)
            parse = std::make_shared<const QueryContainer>(text);
        return parse;
    }
    mutable std::shared_ptr<const QueryContainer> parse;
    std::optional<SearchLocation> locationFromPopupIndex() const override { return location; }
    void searchStarted() override { ++started; }
    void searchStopped() override { ++stopped; }
    void clearResults() override
    {
        ++clears;
        batches.clear();
    }
    void addResults(SearchResultBatches results) override
    {
        std::vector<std::string> urls;
        for (const auto& batch : results)
            for (const auto& r : batch)
                urls.push_back(r.path);
        // One entry for each call, with the groups inside it joined, so batches.size() counts
        // deliveries and not results.
        batches.push_back(urls);
    }
    void setTitle(const std::string& value) override { title = value; }
    std::int64_t visibleIconCount() const override { return iconsFit; }
    std::int64_t displayedRowCount() const override { return 0; }
    void cancelPendingRowWork() override { ++rowWorkCancels; }
    void showQueryProblems() override { ++problemsShown; }
};

using test::FakeManager;

// Members are built in this order and destroyed in reverse: defaults needs the folder from xdg,
// and search, which is given a pointer to defaults, goes before everything it was set up with.
struct Fixture {
    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    DefaultsStore defaults{xdg.dir("config") / "defaults.json"};
    std::shared_ptr<FakeViews> views = std::make_shared<FakeViews>();
    std::vector<std::shared_ptr<FakeManager>> managers;
    std::shared_ptr<QueryWindowSearch> search;

    explicit Fixture(std::int64_t style = 2)
    {
        defaults.set("resultsViewStyle", style);
        QueryWindowSearch::Environment env;
        env.defaults = &defaults;
        env.clock = main.clock;
        env.makeManager = test::fakeManagerMaker(managers);
        search = QueryWindowSearch::create(views, env);
    }
    void type(const std::string& text)
    {
        views->text = text;
        search->doSearch();
    }
    // The clock moves before each run of the loop, so a timer that comes due fires within that
    // step. The 1e-9 absorbs rounding in the sum of steps: wait(0.3) makes six steps of 0.05 and
    // not a seventh.
    void wait(double seconds)
    {
        // Turn the loop in timer-sized steps, as the event loop would.
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            main.clock->advance(0.05);
            main.loop->runUntilIdle();
        }
    }
    // Text may still be queued for the loop, so that is run first; the clock stays put, so no
    // timer comes closer.
    std::string status()
    {
        main.loop->runUntilIdle();
        return search->progressViewModel()->text();
    }
};

TEST(QueryWindowSearch, FirstBatchAtOnceLaterOnesByBucketAgeAndTheEndFlushes)
{
    Fixture f;
    f.type("report");
    ASSERT_EQ(f.managers.size(), 1u);
    EXPECT_EQ(f.views->title, "Find \u201creport\u201d");
    EXPECT_EQ(f.status(), "Searching...");

    f.managers[0]->found({"/tmp/a"});
    ASSERT_EQ(f.views->batches.size(), 1u); // the bucket starts a second old
    // The first delivery made the bucket young again, so b has to wait: 0.3 s is too early, and by
    // 0.8 s in all the half second has passed.
    f.managers[0]->found({"/tmp/b"});
    f.wait(0.3);
    EXPECT_EQ(f.views->batches.size(), 1u);
    f.wait(0.5); // the timer hands it on once the bucket is more than half a second old
    ASSERT_EQ(f.views->batches.size(), 2u);
    EXPECT_EQ(f.views->batches[1], std::vector<std::string>{"/tmp/b"});

    f.managers[0]->found({"/tmp/c"});
    // The end hands on c at once, with no wait() in between, and stops the timer, as nothing is
    // left to deliver.
    f.managers[0]->finish();
    ASSERT_EQ(f.views->batches.size(), 3u);
    EXPECT_FALSE(f.search->isFlushTimerRunning());
    EXPECT_EQ(f.views->stopped, 1);
    EXPECT_EQ(f.status(), "3 items found. Search complete.");
}

TEST(QueryWindowSearch, AnOlderSearchReachesNothingOfTheNewOne)
{
    // Searching the same text again binds the same parse to a new search.
    for (const std::string again : {"second", "first"}) {
        Fixture f;
        f.type("first");
        f.managers[0]->found({"/tmp/a"});
        f.managers[0]->found({"/tmp/waiting"}); // still in the bucket when the next search starts
        f.type(again);
        ASSERT_EQ(f.managers.size(), 2u);
        EXPECT_TRUE(f.managers[0]->stopped);
        // Both searches share one parse when the same text is typed twice, so the parse can't tell
        // an old search from a new one; the late results below must be kept out by other means.
        EXPECT_EQ(&f.managers[0]->query->parsed() == &f.managers[1]->query->parsed(), again == "first");

        f.managers[0]->found({"/tmp/late"});
        f.managers[0]->finish(); // the stopped search's late end
        // The running timer belongs to the second search; the late end of the first must not stop
        // it or tell the views that searching is over.
        EXPECT_TRUE(f.search->isFlushTimerRunning()) << again;
        EXPECT_EQ(f.views->stopped, 0) << again;

        f.wait(1);
        f.managers[1]->found({"/tmp/new"});
        f.wait(1);
        std::vector<std::vector<std::string>> expected{{"/tmp/new"}};
        EXPECT_EQ(f.views->batches, expected) << again;
        EXPECT_EQ(f.status(), "1 item found. Search Continues...");
    }
}

TEST(QueryWindowSearch, StoppingDropsWaitingResults)
{
    for (bool viaStopSearch : {false, true}) {
        Fixture f;
        f.type("x");
        f.managers[0]->found({"/tmp/a"});
        f.managers[0]->found({"/tmp/waiting"});
        if (viaStopSearch)
            f.search->stopSearch();
        else
            f.search->cancelOperation();
        f.wait(1);
        // The first result got through at once and stays. The waiting one was still in the bucket
        // and is dropped, even after a second in which the timer would have handed it on.
        EXPECT_EQ(f.views->batches.size(), 1u) << viaStopSearch;
        EXPECT_EQ(f.views->rowWorkCancels, 1);
        EXPECT_FALSE(f.search->isFlushTimerRunning());
    }
}

TEST(QueryWindowSearch, TextsThatStartNoSearch)
{
    Fixture f;
    f.type("x");
    f.managers[0]->found({"/tmp/a"});

    // Blank text ends the running search and takes its rows away, unlike the folder prompt further
    // down, which leaves the results uncleared.
    f.type("   ");
    EXPECT_EQ(f.managers.size(), 1u);
    EXPECT_TRUE(f.managers[0]->stopped);
    EXPECT_TRUE(f.views->batches.empty());
    EXPECT_EQ(f.status(), "");

    const int clears = f.views->clears;
    f.type("/usr/sh");
    EXPECT_EQ(f.managers.size(), 1u);
    EXPECT_EQ(f.views->clears, clears); // a folder prompt clears nothing
    ASSERT_TRUE(f.search->currentQuery());
    EXPECT_TRUE(f.search->currentQuery()->isLiveDirectoryPrompt());
}

TEST(QueryWindowSearch, ATextThatWouldNotBeSearchedAsTypedIsNamedAndMarkedButNotSearched)
{
    Fixture f;
    f.type("Report");
    f.managers[0]->found({"/tmp/report"});
    EXPECT_EQ(f.views->title, "Find \u201creport\u201d");

    for (const char* text : {"report AND (", ": regex [unclosed", "quillwort : content"}) {
        SCOPED_TRACE(text);
        const int shown = f.views->problemsShown;
        f.type(text);
        EXPECT_EQ(f.managers.size(), 1u);
        EXPECT_TRUE(f.managers[0]->stopped);
        EXPECT_TRUE(f.views->batches.empty());
        EXPECT_EQ(f.views->title, "Find \u201c" + lowercased(text) + "\u201d");
        EXPECT_EQ(f.views->problemsShown, shown + 1);
        EXPECT_EQ(f.status(), "Invalid Query Text");
        EXPECT_TRUE(f.search->progressViewModel()->showsError());
    }

    // An empty field names no query; the next good text searches and clears the error.
    f.type("");
    EXPECT_EQ(f.views->title, "");
    EXPECT_EQ(f.status(), "");
    EXPECT_FALSE(f.search->progressViewModel()->showsError());
    f.type("report");
    ASSERT_EQ(f.managers.size(), 2u);
    f.managers[1]->finish();
    EXPECT_EQ(f.status(), "No items found. Search complete.");

    // An unmatched ")" ends the expression, and a "(" that nothing closes ends with the text: each leaves
    // a text to search.
    std::size_t managers = 2;
    for (const char* text : {"bilq ) 2023", "bilq (2023", "bilq (2023 OR 2024"}) {
        SCOPED_TRACE(text);
        f.type(text);
        // Counted up before the comparison, so the three texts must bring the total to 3, 4 and 5.
        EXPECT_EQ(f.managers.size(), ++managers);
        EXPECT_FALSE(f.search->progressViewModel()->showsError());
    }
}

TEST(QueryWindowSearch, AStoppedSearchSaysItWasStopped)
{
    Fixture f;
    f.type("x");
    f.managers[0]->found({"/tmp/a"});
    f.search->cancel(true, {});
    EXPECT_EQ(f.status(), "1 item found. Search stopped.");
    // The engines' own end, later, says so too.
    f.managers[0]->finish();
    EXPECT_EQ(f.status(), "1 item found. Search stopped.");

    f.type("y");
    f.managers[1]->finish();
    EXPECT_EQ(f.status(), "No items found. Search complete.");
}

TEST(QueryWindowSearch, ANewPlaceWithoutASearchTakesTheOldRowsAway)
{
    Fixture f;
    f.type("x");
    f.managers[0]->found({"/tmp/a"});
    const int clears = f.views->clears;
    f.search->locationChanged();
    EXPECT_TRUE(f.managers[0]->stopped);
    EXPECT_EQ(f.views->clears, clears + 1);
    EXPECT_TRUE(f.views->batches.empty());
    // What the stopped search still reports belongs to the old place.
    f.managers[0]->found({"/tmp/late"});
    f.managers[0]->finish();
    f.wait(1);
    EXPECT_TRUE(f.views->batches.empty());
    EXPECT_EQ(f.status(), "");
}

TEST(QueryWindowSearch, ViewStyleFollowsThePreferenceAndTheCount)
{
    // The fake view fits 24 icons, so style 2 keeps icons for 10 results and turns to the outline
    // for 30. Styles 0 and 1 hold whatever the count, and 7 starts with icons but is not switched
    // at 30.
    struct Case {
        std::int64_t style;
        int results;
        bool collection, outline;
    } cases[] = {
        // An unknown value reads as automatic when a search starts and changes nothing later.
        {2, 10, true, false}, {2, 30, false, true}, {0, 30, true, false}, {1, 3, false, true}, {7, 30, true, false},
    };
    for (const auto& c : cases) {
        Fixture f(c.style);
        f.type("x");
        // Repeats count: the same path found 30 times makes 30 results.
        for (int i = 0; i < c.results; ++i)
            f.managers[0]->found({"/tmp/r"});
        f.managers[0]->finish();
        EXPECT_EQ(f.search->showsResultsCollection(), c.collection) << c.style;
        EXPECT_EQ(f.search->showsResultsOutline(), c.outline) << c.style;
    }

    Fixture f(1);
    f.search->viewAsIconsAction();
    EXPECT_EQ(f.defaults.integer("resultsViewStyle"), 0);
    EXPECT_TRUE(f.search->showsResultsCollection());
}

TEST(QueryWindowSearch, InvalidQueryAndWaitingForADisk)
{
    Fixture f;
    f.type("x");
    // Called for its run of the loop, so what the start of the search queued is done before the
    // error is set.
    f.status();
    f.search->searchInvalidQuery();
    EXPECT_TRUE(f.search->progressViewModel()->showsError());
    EXPECT_EQ(f.status(), "Invalid Query Text");

    f.views->location.reset();
    f.type("y");
    EXPECT_EQ(f.status(), "Waiting for disk to become available. Search will start shortly.");
    EXPECT_EQ(f.managers.size(), 1u);
    // The retry asks for the location again when its timer fires, so putting it back is enough to
    // start the search, with no further doSearch() from the test.
    f.views->location = SearchLocation::fromURLs({"/tmp"}, std::nullopt);
    f.wait(5.1);
    EXPECT_EQ(f.managers.size(), 2u);

    f.views->location.reset();
    f.type("z");
    f.search->dispose();
    f.views->location = SearchLocation::fromURLs({"/tmp"}, std::nullopt);
    f.wait(5.1);
    EXPECT_EQ(f.managers.size(), 2u); // the retry ended with its window
}

TEST(QueryWindowSearch, SecondCancelKeyFocusesTheField)
{
    Fixture f;
    int focused = 0;
    auto focus = [&] { ++focused; };
    f.search->cancel(true, focus);
    // A false call neither focuses nor undoes the first true one, so the third call still
    // completes the pair. After that the count starts over, and the fourth focuses nothing.
    f.search->cancel(false, focus);
    EXPECT_EQ(focused, 0);
    f.search->cancel(true, focus);
    EXPECT_EQ(focused, 1);
    f.search->cancel(true, focus);
    EXPECT_EQ(focused, 1);
}

} // namespace
} // namespace tarnivo

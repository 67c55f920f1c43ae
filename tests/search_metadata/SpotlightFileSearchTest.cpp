/*
 * Checks the engine that looks up file names, dates and sizes in the metadata index. The predicate
 * test compares condition texts without running anything. The first fixture scripts the index's
 * answers to show what the engine filters, when it asks nothing and how it ends; the second runs
 * the same engine over a private store, so that the condition is really evaluated. In both, the
 * index selects first and the query's own name test then decides.
 */
#include "search/metadata/SpotlightFileSearch.h"

#include "platform/metadata/NoMetadataIndex.h"
#include "query/SearchQuery.h"
#include "tests/search/SearchManagerTestSupport.h"
#include "tests/search_metadata/SpotlightTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnivo {
namespace {

using testing::indexItem;
using testing::RecordingDelegate;
using testing::ScriptedEngine;
using testing::ScriptedMetadataIndex;

// The query text with the word "range" standing for a command that only adds these date and size ranges
// to the search arguments.
SearchQuery rangeQuery(const std::string& text, QuerySearchArguments adds,
                       std::optional<SearchLocation> location = SearchLocation::fromURLs({"/"}, "disk"))
{
    // The command copies only the ranges that are set, so an empty set of arguments leaves the
    // search without any range. The lambda holds its own copy of them because the command outlives
    // this call.
    auto command = std::make_shared<testing::ScriptedCommand>("range");
    command->searchArguments = [adds](QuerySearchArguments& to) {
        if (adds.modificationDate)
            to.modificationDate = adds.modificationDate;
        if (adds.creationDate)
            to.creationDate = adds.creationDate;
        if (adds.fileSize)
            to.fileSize = adds.fileSize;
    };
    return SearchQuery(text, std::move(location), false, testing::tokenCommandsContext({{"range", command}}));
}

// Condition texts count seconds from 2001, so epoch2001 is subtracted: 1640995200 - 978307200 =
// 662688000 for y2022, and 1672531200 - 978307200 = 694224000 for y2023.
constexpr std::int64_t y2022 = 1640995200;    // 2022-01-01 00:00 UTC
constexpr std::int64_t y2023 = 1672531200;    // 2023-01-01 00:00 UTC
constexpr std::int64_t epoch2001 = 978307200; // the reference date itself

TEST(SpotlightFileSearchPredicate, TextsAreExact)
{
    QuerySearchArguments dates;
    dates.modificationDate = DateRange{y2022, y2023};
    QuerySearchArguments created;
    // Straddles the reference date by one second, which must give -1.0 and 0.0: earlier dates turn
    // negative instead of being cut off.
    created.creationDate = DateRange{epoch2001 - 1, epoch2001};
    QuerySearchArguments both = dates;
    // The creation range here must not show up in the text, since a modification range takes
    // precedence.
    both.creationDate = DateRange{0, 1};
    QuerySearchArguments sizes;
    // The upper end is the largest signed 64-bit value. It has to appear digit for digit, which a
    // detour through a double would not keep.
    sizes.fileSize = ByteCountRange{1024, 9223372036854775807};
    QuerySearchArguments sizeAndCreated = sizes;
    // Completes the order of precedence: name words, then modification date, then creation date,
    // then size. Only the first one present is used.
    sizeAndCreated.creationDate = DateRange{y2022, y2023};

    const struct {
        std::string text;
        QuerySearchArguments adds;
        // No value means that there is nothing to ask the index, which is different from an empty
        // text.
        std::optional<std::string> expected;
    } cases[] = {
        {"report", {}, R"(kMDItemFSName like[cd] "*report*")"},
        {"Annual Report", {}, R"(kMDItemFSName like[cd] "*annual*" && kMDItemFSName like[cd] "*report*")"},
        {"a b OR c",
         {},
         R"((kMDItemFSName like[cd] "*a*" && kMDItemFSName like[cd] "*b*") || (kMDItemFSName like[cd] "*c*"))"},
        {"x?y", {}, R"(kMDItemFSName like[cd] "*x?y*")"},
        {R"(back\slash)", {}, R"(kMDItemFSName like[cd] "*back\\slash*")"},
        {R"("say \"hi\"")", {}, R"(kMDItemFSName like[cd] "*say \"hi\"*")"},
        // Name words win over every range.
        {"report : range", dates, R"(kMDItemFSName like[cd] "*report*")"},
        {": range", dates,
         "kMDItemFSContentChangeDate >= 662688000.0 && kMDItemFSContentChangeDate <= 694224000.0"},
        {": range", created, "kMDItemFSCreationDate >= -1.0 && kMDItemFSCreationDate <= 0.0"},
        {": range", both,
         "kMDItemFSContentChangeDate >= 662688000.0 && kMDItemFSContentChangeDate <= 694224000.0"},
        {": range", sizes, "kMDItemFSSize >= 1024 && kMDItemFSSize <= 9223372036854775807"},
        {": range", sizeAndCreated,
         "kMDItemFSCreationDate >= 662688000.0 && kMDItemFSCreationDate <= 694224000.0"},
        {": range", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            SpotlightFileSearch::createMetadataQueryPredicateStrings(rangeQuery(c.text, c.adds).parsed()),
            c.expected)
            << c.text;
}

class SpotlightFileSearchTest : public testing::SearchManagerFixture {
  protected:
    // Runs the engine on a thread of its own; the index answers; the watchdog ends the query.
    std::shared_ptr<SpotlightQuery> metadataQuery()
    {
        return SpotlightQuery::create({index, clock, &defaults});
    }

    // Plays one whole search in a fixed order: start, answer, filter, watchdog, join. It returns
    // the paths that reached the delegate.
    std::vector<std::string> run(const SearchQuery& q, MetadataQuery::Results answer)
    {
        auto sq = metadataQuery();
        SpotlightFileSearch engine(sq);
        std::thread worker([&] { engine.search(q, delegate); });
        // The answer must wait until the index query has started. On a timeout the worker is
        // stopped and joined before returning, because destroying a joinable std::thread
        // terminates the program.
        if (!loop->runUntil([&] { return index->last() && index->last()->starts.load() == 1; })) {
            engine.searchShouldStop();
            worker.join();
            ADD_FAILURE() << "no index query was started";
            return {};
        }
        index->last()->answer(std::move(answer));
        // The answer is delivered and its filter passes finish before the clock moves; otherwise
        // the watchdog could end the query with results still on their way.
        loop->runUntilIdle();
        sq->waitUntilPassesFinished();
        clock->advance(SpotlightQuery::watchdogInterval);
        loop->runUntilIdle();
        EXPECT_TRUE(sq->isStopped()) << "the watchdog ends the query";
        worker.join();
        return delegate.supplied.paths();
    }

    std::shared_ptr<ScriptedMetadataIndex> index = std::make_shared<ScriptedMetadataIndex>();
    RecordingDelegate delegate;
};

// The three queries lack a location, have a location with no folders, and have neither name words
// nor a range.
TEST_F(SpotlightFileSearchTest, NoLocationOrNoTextAsksNothing)
{
    const std::vector<SearchQuery> queries = {
        rangeQuery("report", {}, std::nullopt),
        rangeQuery("report", {}, SearchLocation({}, "nowhere")),
        rangeQuery(": range", {}),
    };
    for (const auto& q : queries) {
        SpotlightFileSearch engine(metadataQuery());
        // The call itself is part of the check: had the engine opened an index query, it would
        // block here.
        engine.search(q, delegate); // returns at once, on this thread
        EXPECT_EQ(index->last()->starts, 0) << q.parsed().rawString();
    }
    EXPECT_TRUE(delegate.supplied.calls().empty());
}

TEST_F(SpotlightFileSearchTest, MakingTheEngineOpensNoIndexQuery)
{
    // An engine made without a query of its own falls back on the shared index, so the scripted
    // one is put there to record what gets opened.
    MetadataIndex::setShared(index);
    {
        auto engine = std::make_shared<SpotlightFileSearch>();
        EXPECT_TRUE(index->made().empty());
        // Stopped before it began: it never opens one.
        engine->searchShouldStop();
        // The earlier stop is remembered, so this search returns at once although its text and
        // location are valid.
        engine->search(query("report", {}, SearchLocation::fromURLs({"/data"}, "data")), delegate);
        EXPECT_TRUE(index->made().empty());
    }
    // The shared index is process-wide and would otherwise leak into later tests.
    MetadataIndex::setShared(nullptr);
}

TEST_F(SpotlightFileSearchTest, TheQuerysNameTestFiltersWhatTheIndexFound)
{
    const auto q = query("cafe", {}, SearchLocation::fromURLs({"/data"}, "data"));
    // The scripted index returns both files whatever the condition says, so only the engine's name
    // test can drop chair.txt. "Café" passes because the test ignores the accent.
    const auto found = run(q, {indexItem("/data/Caf\xC3\xA9.txt"), indexItem("/data/chair.txt")});
    EXPECT_EQ(found, std::vector<std::string>{"/data/Caf\xC3\xA9.txt"});
    EXPECT_EQ(index->last()->scopes, std::vector<std::string>{"/data"});
    EXPECT_EQ(delegate.supplied.endSignals(), 0) << "the end is not passed on";
}

TEST_F(SpotlightFileSearchTest, WithACommandUnderAnOrEveryIndexResultPasses)
{
    // A file may match through the command alone, so the engine can't reject chair.txt for lacking
    // "cafe"; the command has yet to judge it.
    auto tag = std::make_shared<testing::ScriptedCommand>();
    tag->name = "tagged";
    tag->booleanCombination = true;
    const auto q = query("cafe OR : tagged", {{"tagged", tag}}, SearchLocation::fromURLs({"/"}, "disk"));
    ASSERT_TRUE(q.parsed().booleanExprUsesCommandOr());
    EXPECT_EQ(run(q, {indexItem("/d/chair.txt")}), std::vector<std::string>{"/d/chair.txt"});
}

TEST_F(SpotlightFileSearchTest, WithoutAnIndexAWordSearchFinishesOnItsOtherEngines)
{
    // Supplies one batch with one file and then ends, which is what releases the metadata engine.
    auto files = std::make_shared<ScriptedEngine>(
        SearchResultSupplier::fileSystem,
        std::vector<std::vector<SearchResult>>{{testing::fileResult("/data/report.txt")}});
    auto spotlight = std::make_shared<SpotlightFileSearch>(
        SpotlightQuery::create({std::make_shared<NoMetadataIndex>(), clock, &defaults}));
    auto m = makeManager(query("report", {}, SearchLocation::fromURLs({"/data"}, "data")),
                         {{}, {files, spotlight}});
    m->search();
    // The clock stands still: the metadata engine ends because the other engine has ended, not by its
    // watchdog.
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(owner->foundPaths, std::vector<std::string>{"/data/report.txt"});
}

TEST_F(SpotlightFileSearchTest, WithoutAnIndexALoneMetadataEngineEndsByItsWatchdog)
{
    auto spotlight = std::make_shared<SpotlightFileSearch>(
        SpotlightQuery::create({std::make_shared<NoMetadataIndex>(), clock, &defaults}));
    auto m = makeManager(query("report", {}, SearchLocation::fromURLs({"/data"}, "data")), {{}, {spotlight}});
    m->search();
    // The watchdog is armed once the engine has begun; a few periods at most end the search.
    for (int i = 0; i < 4 && owner->finishedCount == 0; ++i) {
        clock->advance(SpotlightQuery::watchdogInterval);
        loop->runUntil([&] { return owner->finishedCount > 0; }, std::chrono::seconds(1));
    }
    EXPECT_EQ(owner->finishedCount, 1) << "ended by the watchdog";
}

} // namespace
} // namespace tarnivo

namespace tarnivo {
namespace {

// Runs the engine over a store that evaluates the condition, where the other fixture only replays
// answers. Results come back as a set, so the order in which the store finds them doesn't matter.
class SpotlightFileSearchOverTracker : public testing::SearchManagerFixture {
  protected:
    std::set<std::string> run(const SearchQuery& q, std::size_t expected)
    {
        auto sq = SpotlightQuery::create({store.index, clock, &defaults});
        SpotlightFileSearch engine(sq);
        return testing::runEngine(engine, *sq, q, delegate, *loop, *clock, expected);
    }

    testing::PrivateTrackerStore store;
    RecordingDelegate delegate;
};

// The count of 2 passed to run is the number of results expected: "cafe" is contained in both
// "Café" and "cafes", but not in "chair".
TEST_F(SpotlightFileSearchOverTracker, TheIndexMatchesBroadlyAndTheNameTestDecides)
{
    store.add("/w/Caf\xC3\xA9.txt");
    store.add("/w/cafes.txt");
    store.add("/w/chair.txt");
    QueryParseContext context;
    context.defaults = &defaults;
    const auto location = SearchLocation::fromURLs({"/w"}, "w");
    // The index condition and the plain name test both admit every name that contains "cafe".
    EXPECT_EQ(run(SearchQuery("cafe", location, false, context), 2),
              (std::set<std::string>{"/w/Caf\xC3\xA9.txt", "/w/cafes.txt"}));
}

TEST_F(SpotlightFileSearchOverTracker, WholeWordsFindsCafeAndNotCafes)
{
    store.add("/w/Caf\xC3\xA9.txt");
    store.add("/w/cafes.txt");
    store.add("/w/chair.txt");
    QueryParseContext context;
    context.defaults = &defaults;
    // The same three files as above, but "cafes" now fails the name test because "cafe" is only a
    // part of that word.
    const SearchQuery q("cafe : whole words", SearchLocation::fromURLs({"/w"}, "w"), false, context);
    ASSERT_TRUE(q.parsed().matchWholeWords());
    EXPECT_EQ(run(q, 1), std::set<std::string>{"/w/Caf\xC3\xA9.txt"});
}

TEST_F(SpotlightFileSearchOverTracker, ADateRangeSelectsExactlyTheFilesInIt)
{
    // The outer files lie one second outside the range and "first" lies exactly on its start, so a
    // shift of a single second or an exclusive lower bound would change the result.
    store.add("/d/before", 1, "2021-12-31T23:59:59Z");
    store.add("/d/first", 1, "2022-01-01T00:00:00Z");
    store.add("/d/middle", 1, "2022-06-15T08:30:00Z");
    store.add("/d/last", 1, "2022-12-31T23:59:59Z");
    store.add("/d/after", 1, "2023-01-01T00:00:01Z");
    QuerySearchArguments dates;
    dates.modificationDate = DateRange{y2022, y2023};
    EXPECT_EQ(run(rangeQuery(": range", dates, SearchLocation::fromURLs({"/d"}, "d")), 3),
              (std::set<std::string>{"/d/first", "/d/middle", "/d/last"}));
}

} // namespace
} // namespace tarnivo

/*
 * Checks the command that looks for words in many metadata attributes, along with the data source
 * it brings. The text and factory tests work without an index; the engine tests use a scripted
 * index for control flow and a private store for real matches. A command makes its engine on
 * demand and keeps it, while a copy makes another, and the last test follows this through two
 * searches running at once. Tests that change the shared index or the engine registry reset them
 * at the end.
 */
#include "search/metadata/SpotlightMetadataSearch.h"

#include "search/metadata/SpotlightEngines.h"
#include "search/metadata/SpotlightMetadataSearchDataSource.h"

#include "query/SearchQuery.h"
#include "tests/search/SearchManagerTestSupport.h"
#include "tests/search_metadata/SpotlightTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using testing::RecordingDelegate;

// Adds quotes so that text with spaces, such as John Smith, stays one component; front() would
// otherwise give only its first word.
SentenceComponent component(const std::string& text)
{
    return SentenceComponent::parseWords("\"" + text + "\"", std::nullopt, false).front();
}

TEST(SpotlightMetadataSearch, TheQueryTextIsExact)
{
    // The whole text is compared, so adding, removing or moving an attribute means changing this
    // list and the count below. The attributes run alphabetically, ignoring case.
    const std::string expected = R"(kMDItemAcquisitionMake like[cd] "*x*" || )"
                                 R"(kMDItemAcquisitionModel like[cd] "*x*" || )"
                                 R"(kMDItemAlbum like[cd] "*x*" || )"
                                 R"(kMDItemAuthorAddresses like[cd] "*x*" || )"
                                 R"(kMDItemAuthorEmailAddresses like[cd] "*x*" || )"
                                 R"(kMDItemAuthors like[cd] "*x*" || )"
                                 R"(kMDItemCity like[cd] "*x*" || )"
                                 R"(kMDItemComment like[cd] "*x*" || )"
                                 R"(kMDItemComposer like[cd] "*x*" || )"
                                 R"(kMDItemContributors like[cd] "*x*" || )"
                                 R"(kMDItemCopyright like[cd] "*x*" || )"
                                 R"(kMDItemCountry like[cd] "*x*" || )"
                                 R"(kMDItemDirector like[cd] "*x*" || )"
                                 R"(kMDItemDisplayName like[cd] "*x*" || )"
                                 R"(kMDItemDueDate like[cd] "*x*" || )"
                                 R"(kMDItemEmailAddresses like[cd] "*x*" || )"
                                 R"(kMDItemExposureTimeSeconds like[cd] "*x*" || )"
                                 R"(kMDItemFinderComment like[cd] "*x*" || )"
                                 R"(kMDItemFocalLength like[cd] "*x*" || )"
                                 R"(kMDItemHeadline like[cd] "*x*" || )"
                                 R"(kMDItemInstructions like[cd] "*x*" || )"
                                 R"(kMDItemISOSpeed like[cd] "*x*" || )"
                                 R"(kMDItemKeywords like[cd] "*x*" || )"
                                 R"(kMDItemLayerNames like[cd] "*x*" || )"
                                 R"(kMDItemLyricist like[cd] "*x*" || )"
                                 R"(kMDItemMusicalGenre like[cd] "*x*" || )"
                                 R"(kMDItemNamedLocation like[cd] "*x*" || )"
                                 R"(kMDItemOrganizations like[cd] "*x*" || )"
                                 R"(kMDItemParticipants like[cd] "*x*" || )"
                                 R"(kMDItemPerformers like[cd] "*x*" || )"
                                 R"(kMDItemPixelHeight like[cd] "*x*" || )"
                                 R"(kMDItemPixelWidth like[cd] "*x*" || )"
                                 R"(kMDItemProducer like[cd] "*x*" || )"
                                 R"(kMDItemProfileName like[cd] "*x*" || )"
                                 R"(kMDItemProjects like[cd] "*x*" || )"
                                 R"(kMDItemPublishers like[cd] "*x*" || )"
                                 R"(kMDItemRecordingYear like[cd] "*x*" || )"
                                 R"(kMDItemResolutionHeightDPI like[cd] "*x*" || )"
                                 R"(kMDItemResolutionWidthDPI like[cd] "*x*" || )"
                                 R"(kMDItemSecurityMethod like[cd] "*x*" || )"
                                 R"(kMDItemStateOrProvince like[cd] "*x*" || )"
                                 R"(kMDItemSubject like[cd] "*x*" || )"
                                 R"(kMDItemTheme like[cd] "*x*" || )"
                                 R"(kMDItemTimeSignature like[cd] "*x*" || )"
                                 R"(kMDItemTitle like[cd] "*x*")";
    EXPECT_EQ(SpotlightMetadataSearchDataSource::queryText("x"), expected);
    EXPECT_EQ(SpotlightMetadataSearchDataSource::attributes().size(), 45u);

    // Attribute by attribute, word by word; single spaces only separate; quotes and backslashes stay inside.
    const auto two = SpotlightMetadataSearchDataSource::queryText("  john  smith ");
    EXPECT_TRUE(two.starts_with(R"(kMDItemAcquisitionMake like[cd] "*john*" || )"
                                R"(kMDItemAcquisitionMake like[cd] "*smith*" || )"
                                R"(kMDItemAcquisitionModel like[cd] "*john*" || )"));
    EXPECT_TRUE(two.ends_with(R"(kMDItemTitle like[cd] "*john*" || kMDItemTitle like[cd] "*smith*")"));
    // Only a space separates words: the tab stays inside the value, so this is a single word. The
    // expected text is split around "\t" because a raw string can't hold that escape.
    const auto escaped = SpotlightMetadataSearchDataSource::queryText("a\"b\\c\td");
    EXPECT_TRUE(escaped.starts_with(R"(kMDItemAcquisitionMake like[cd] "*a\"b\\c)"
                                    "\t"
                                    R"(d*" || )"));
    // Without words the text is empty, which the engine reports as an invalid query.
    EXPECT_EQ(SpotlightMetadataSearchDataSource::queryText("   "), "");
}

TEST(SpotlightMetadataSearch, FactoryCommandAndCopy)
{
    SpotlightMetadataSearchCommandFactory factory;
    EXPECT_EQ(factory.commandNames(), std::vector<std::string>{"spotlightMetadata"});
    // Neither a missing argument nor a number makes a command; the caller gets null for both.
    EXPECT_EQ(factory.create("spotlightMetadata", {}, {}), nullptr);
    EXPECT_EQ(factory.create("spotlightMetadata", {std::int64_t{3}}, {}), nullptr);
    auto made = std::dynamic_pointer_cast<SpotlightMetadataSearch>(
        factory.create("spotlightMetadata", {component("John Smith")}, {}));
    ASSERT_TRUE(made);
    // The factory takes the component's lower-case form, unlike setContent further down, which
    // keeps the text as typed.
    EXPECT_EQ(made->content(), "john smith");
    EXPECT_EQ(made->commandToString(), "metadata \"john smith\"");
    EXPECT_EQ(made->commandExample(), "metadata \"**john smith**\"");
    EXPECT_TRUE(made->commandStopsWordBasedSearches());
    // The command brings results of its own, so it is more than a filter.
    EXPECT_FALSE(made->commandIsOnlyAFilter());
    EXPECT_FALSE(made->commandSupportsBooleanCombination());
    ASSERT_EQ(made->suppliedDataSources().size(), 1u);
    // Repeated calls must return the same engine: a stop sent to a newly made one would miss the
    // engine that is running.
    EXPECT_EQ(made->suppliedDataSources()[0], made->suppliedDataSources()[0]);
    EXPECT_EQ(made->suppliedDataSources()[0]->debugDescription(), "SpotlightMetadataSearchDataSource");
    EXPECT_EQ(made->suppliedDataSources()[0]->type(), SearchResultSupplier::spotlight);

    int told = 0;
    // Counts notifications; one setContent must tell the observer exactly once.
    made->contentObservers().add([&] { ++told; });
    made->setContent("Typed Case");
    EXPECT_EQ(told, 1);
    auto copy = std::dynamic_pointer_cast<SpotlightMetadataSearch>(made->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->content(), "Typed Case") << "typed content keeps its case";
    EXPECT_NE(copy->id(), made->id());
    // A shared engine would let the stop of one search end another.
    EXPECT_NE(copy->suppliedDataSources()[0], made->suppliedDataSources()[0]);
    // Replaceable means the same kind of command with the same content; the differing ids don't
    // count, and a command of another type is refused.
    EXPECT_TRUE(made->isReplaceableWith(*copy));
    EXPECT_FALSE(made->isReplaceableWith(testing::ScriptedCommand{}));

    SearchResult fromIndex = testing::fileResult("/a", SearchResultSupplier::spotlight);
    SearchResult fromDisk = testing::fileResult("/b", SearchResultSupplier::fileSystem);
    const QueryContainer empty;
    // The verdict rests on the supplier alone: a result from the index has already matched there,
    // while one from the file system has not and is excluded. The author command, by contrast,
    // accepts both.
    EXPECT_EQ(made->commandImpApply(fromIndex, nullptr, empty), CommandApplyResult::accept);
    EXPECT_EQ(made->commandImpApply(fromDisk, nullptr, empty), CommandApplyResult::exclude);
}

TEST(SpotlightMetadataSearch, RegisteredFactoryReadsQueryText)
{
    SpotlightEngines::registerAll();
    // The name word "report" is there on purpose: the search still isn't word based, because the
    // command stops such searches.
    const QueryContainer q("report : metadata \"John Smith\"");
    auto command = q.findCommand<SpotlightMetadataSearch>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->content(), "john smith");
    EXPECT_FALSE(q.isWordBasedSearch());
    // Empties the file engine's slot in the process-wide registry, so that later tests don't get
    // that engine unasked.
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::spotlightFile, {});
}

class SpotlightMetadataSearchEngine : public testing::SearchManagerFixture {
  protected:
    // Builds the command directly from the content, so empty and blank text reach the engine
    // unchanged, which going through the factory might not allow.
    SearchQuery metadataQuery(const std::string& content, std::optional<SearchLocation> location)
    {
        return query(": metadata", {{"metadata", std::make_shared<SpotlightMetadataSearch>(content)}},
                     std::move(location));
    }

    RecordingDelegate delegate;
};

TEST_F(SpotlightMetadataSearchEngine, ContentWithoutWordsIsAnInvalidQuery)
{
    auto index = std::make_shared<testing::ScriptedMetadataIndex>();
    for (const std::string content : {"", "   "}) {
        const auto indexQuery = SpotlightQuery::create({index, clock, &defaults});
        SpotlightMetadataSearchDataSource engine(indexQuery);
        const auto q = metadataQuery(content, std::nullopt);
        RecordingDelegate heard;
        // Called on the test's own thread: with no words to look for, the engine must stop its
        // index query and return rather than wait for results.
        engine.search(q, heard); // returns at once
        EXPECT_EQ(heard.invalidQueries, 1) << "'" << content << "'";
        EXPECT_TRUE(indexQuery->isStopped());
    }
    // A query without the command: nothing at all.
    SpotlightMetadataSearchDataSource engine(SpotlightQuery::create({index, clock, &defaults}));
    RecordingDelegate heard;
    // A missing command differs from blank content: the engine has nothing to do here and stays
    // silent instead of reporting an invalid query.
    engine.search(SearchQuery("report"), heard);
    EXPECT_TRUE(heard.supplied.calls().empty());
    EXPECT_EQ(heard.invalidQueries, 0);
}

TEST_F(SpotlightMetadataSearchEngine, FindsWordsInMetadataInsideTheLocationOnly)
{
    testing::PrivateTrackerStore store;
    // The words are alternatives, so "john smith" finds Jane Smith by one word and John Doe by the
    // other. Ann matches neither, and /m/out/smith.pdf matches but lies outside the location.
    store.add("/m/in/report.pdf", 1, "2020-01-01T00:00:00Z", false, {"Jane Smith"});
    store.add("/m/in/notes.txt", 1, "2020-01-01T00:00:00Z", false, {"John Doe"});
    store.add("/m/in/other.txt", 1, "2020-01-01T00:00:00Z", false, {"Ann"});
    store.add("/m/out/smith.pdf", 1, "2020-01-01T00:00:00Z", false, {"Smith"});
    auto sq = SpotlightQuery::create({store.index, clock, &defaults});
    SpotlightMetadataSearchDataSource engine(sq);
    const auto q = metadataQuery("john smith", SearchLocation::fromURLs({"/m/in"}, "in"));
    EXPECT_EQ(testing::runEngine(engine, *sq, q, delegate, *loop, *clock, 2),
              (std::set<std::string>{"/m/in/report.pdf", "/m/in/notes.txt"}));
    EXPECT_TRUE(sq->isStopped());
}

// Parsing makes the command but opens nothing; each search copies the command, so two
// searches of one parse, at once, each run an engine of their own, and stopping a search stops it.
TEST_F(SpotlightMetadataSearchEngine, EverySearchRunsAnEngineOfItsOwnThatItsStopReaches)
{
    auto index = std::make_shared<testing::ScriptedMetadataIndex>();
    // The engines are made inside the command's copies, where the test can't pass an index in, so
    // they have to find the scripted one as the shared index.
    MetadataIndex::setShared(index);
    const auto q = metadataQuery("smith", std::nullopt);
    EXPECT_TRUE(index->made().empty()) << "parsing opened an index query";

    // Both managers get the same parsed query and no engines of their own, so any index query
    // opened below comes from the command.
    auto first = makeManager(q, {});
    auto second = makeManager(q, {});
    first->search();
    second->search();
    // Both index queries must have started before they are answered. Two separate entries, each
    // started once, also show that the searches don't share an engine.
    ASSERT_TRUE(loop->runUntil([&] {
        auto made = index->made();
        return made.size() == 2 && made[0]->starts == 1 && made[1]->starts == 1;
    })) << "each search should start a query of its own";
    for (const auto& made : index->made())
        made->answer({testing::indexItem("/m/smith.pdf")});
    ASSERT_TRUE(loop->runUntil([&] { return owner->foundPaths.size() == 2; }));
    // The same path appears twice because both managers report to one owner: each search found the
    // file once.
    EXPECT_EQ(owner->foundPaths, (std::vector<std::string>{"/m/smith.pdf", "/m/smith.pdf"}));

    first->stop();
    second->stop();
    // The clock is never advanced in this test, so the watchdog can't be what ends the two
    // searches; only the stops can.
    EXPECT_TRUE(runUntilFinished(2)) << "a stopped search should end without waiting for the index";
    // Lets work still queued on the loop run first, so that a second stop of the same index query
    // would be counted too.
    loop->runUntilIdle();
    for (const auto& made : index->made())
        EXPECT_EQ(made->stops, 1) << "the search's stop should reach its command's engine";
    MetadataIndex::setShared(nullptr);
}

} // namespace
} // namespace tarnivo

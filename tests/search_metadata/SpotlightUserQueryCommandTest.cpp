/*
 * Checks the user-typed metadata query from end to end: short attribute names are rewritten to
 * full ones, the command keeps the text as typed, and the data source runs the rewritten text
 * through a SpotlightQuery. Malformed text is tried over a scripted index, and a valid query over
 * a private Tracker store.
 */
#include "search/metadata/SpotlightUserQueryCommand.h"

#include "search/metadata/SpotlightEngines.h"
#include "search/metadata/SpotlightUserQueryDataSource.h"

#include "query/SearchQuery.h"
#include "query/TextSupport.h"
#include "tests/search/SearchManagerTestSupport.h"
#include "tests/search_metadata/SpotlightTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace tarnivo {
namespace {

using testing::RecordingDelegate;

// Words are separated by white space, including tab, newline and the wide space E2 80 83, and by
// single-quoted parts, which are copied unchanged. A word is replaced only if the whole of it is a
// short name in any case. So (Title stays because of its parenthesis, while Title standing free
// between double quotes is replaced.
TEST(SpotlightUserQueryDataSource, ShortNamesBecomeFullNames)
{
    const struct {
        std::string text, expected;
    } cases[] = {
        {"Authors LIKE[cd] '*Smith*'", "kMDItemAuthors LIKE[cd] '*Smith*'"},
        {"fsname LIKE '*.txt' AND FSSIZE > 1000", "kMDItemFSName LIKE '*.txt' AND kMDItemFSSize > 1000"},
        {"Title == 'Title'", "kMDItemTitle == 'Title'"},
        {"(Title == 'x')", "(Title == 'x')"},
        {"\"Title == 'x'", "\"Title == 'x'"},
        {"Comment == \"a Title b\"", "kMDItemComment == \"a kMDItemTitle b\""},
        {"Title == 'open Title", "kMDItemTitle == 'open Title"},
        {"MusicalInstrumentCategory == 'x'", "MusicalInstrumentCategory == 'x'"},
        {"MusicalInstrumentCate == 'x'", "kMDItemMusicalInstrumentCategory == 'x'"},
        {"instantmessageaddress\tAppleLoopsKeyFilter\nPath", "kMDItemInstantMessageAddresses\t"
                                                             "kMDItemAppleLoopsKeyFilterType\nkMDItemPath"},
        {"Title'x'Title", "kMDItemTitle'x'kMDItemTitle"},
        {"Caf\xC3\xA9\xE2\x80\x83Kind", "Caf\xC3\xA9\xE2\x80\x83kMDItemKind"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpotlightUserQueryDataSource::spotlightQueryString(c.text), c.expected) << c.text;

    const auto& mapper = SpotlightUserQueryDataSource::mapper();
    EXPECT_EQ(mapper.size(), 114u);
    std::set<std::string> lowered;
    // Lookup ignores case, so two names that differ only in case would be ambiguous; the lowered
    // set must be as large as the map.
    for (const auto& [shortName, fullName] : mapper) {
        lowered.insert(lowercased(shortName));
        // These three short names are not the full name without its prefix: InstantMessageAddress,
        // for one, stands for kMDItemInstantMessageAddresses.
        if (shortName != "InstantMessageAddress" && shortName != "AppleLoopsKeyFilter" &&
            shortName != "MusicalInstrumentCate")
            EXPECT_EQ(fullName, "kMDItem" + shortName);
    }
    EXPECT_EQ(lowered.size(), 114u) << "no two short names differ only in case";
}

TEST(SpotlightUserQueryCommand, FactoryKeepsTheTextAsTyped)
{
    // Needed before suppliedDataSources is read, as its first element is used below.
    SpotlightEngines::registerAll();
    const QueryContainer q(": spotlight \"Authors == 'Ann'\"");
    auto command = q.findCommand<SpotlightUserQueryCommand>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->content(), "Authors == 'Ann'");
    EXPECT_EQ(command->commandToString(), "spotlight \"Authors == 'Ann'\"");
    EXPECT_EQ(command->commandExample(), "spotlight \"**Authors == 'Ann'**\"");
    EXPECT_FALSE(q.isWordBasedSearch());
    EXPECT_EQ(command->suppliedDataSources()[0]->debugDescription(), "SpotlightUserQueryDataSource");
    // The registry outlasts this test, so an empty engine is put into the slot for the tests that
    // follow.
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::spotlightFile, {});

    SearchResult fromIndex = testing::fileResult("/a", SearchResultSupplier::spotlight);
    SearchResult fromCache = testing::fileResult("/b", SearchResultSupplier::FSCILiveSearch);
    // The supplier decides: a result from the index is accepted, one from the live cache search is
    // excluded.
    EXPECT_EQ(command->commandImpApply(fromIndex, nullptr, q), CommandApplyResult::accept);
    EXPECT_EQ(command->commandImpApply(fromCache, nullptr, q), CommandApplyResult::exclude);
    EXPECT_TRUE(command->isReplaceableWith(*command->copy()));
}

class SpotlightUserQueryEngine : public testing::SearchManagerFixture {
  protected:
    // Puts the command in directly, so the content needs no quoting and even an empty text reaches
    // the engine.
    SearchQuery userQuery(const std::string& content)
    {
        return query(": spotlight", {{"spotlight", std::make_shared<SpotlightUserQueryCommand>(content)}});
    }
};

TEST_F(SpotlightUserQueryEngine, MalformedTextIsAnInvalidQuery)
{
    auto index = std::make_shared<testing::ScriptedMetadataIndex>();
    for (const std::string text : {"", "FSName LIKE", "Title == 'x' AND"}) {
        // A bad text ends its index query, so each text gets its own.
        const auto indexQuery = SpotlightQuery::create({index, clock, &defaults});
        SpotlightUserQueryDataSource engine(indexQuery);
        RecordingDelegate heard;
        // Called on the test thread itself, so search has to return without waiting for the index.
        engine.search(userQuery(text), heard);
        EXPECT_EQ(heard.invalidQueries, 1) << text;
        EXPECT_TRUE(indexQuery->isStopped()) << text;
    }
}

TEST_F(SpotlightUserQueryEngine, RunsTheConvertedTextOnTheIndex)
{
    testing::PrivateTrackerStore store;
    store.add("/u/big.bin", 5000);
    store.add("/u/small.bin", 10);
    store.add("/u/Docs", 4096, "2020-01-01T00:00:00Z", true);
    RecordingDelegate delegate;
    auto sq = SpotlightQuery::create({store.index, clock, &defaults});
    SpotlightUserQueryDataSource engine(sq);
    // The lower-case name works only if it is converted. 5000 and the folder's 4096 exceed 1000
    // and 10 does not, hence the 2 paths that runEngine waits for.
    EXPECT_EQ(testing::runEngine(engine, *sq, userQuery("fssize > 1000"), delegate, *loop, *clock, 2),
              (std::set<std::string>{"/u/big.bin", "/u/Docs"}));
    for (const auto& result : delegate.supplied.results())
        EXPECT_EQ(result.isDirectory, result.path == "/u/Docs") << "the index's folder flag";
}

} // namespace
} // namespace tarnivo

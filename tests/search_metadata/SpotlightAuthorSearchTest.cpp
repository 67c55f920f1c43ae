/*
 * Checks the author command from its query text down to the files it finds. The first tests call
 * the text builder and the parser directly and need no index. The engine tests hand a prepared
 * command to the fixture's query and run the data source, once over a scripted index that must
 * stay unused and once over a private store holding real entries. The parser test writes to a
 * process-wide engine registry, so it clears the file engine's slot again.
 */
#include "search/metadata/SpotlightAuthorSearch.h"

#include "search/metadata/SpotlightAuthorSearchDataSource.h"
#include "search/metadata/SpotlightEngines.h"

#include "query/SearchQuery.h"
#include "tests/search/SearchManagerTestSupport.h"
#include "tests/search_metadata/SpotlightTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using testing::RecordingDelegate;

TEST(SpotlightAuthorSearch, TheQueryTextIsExact)
{
    // One word gives eight clauses, one per attribute, joined by ||, so a match in a single
    // attribute is enough.
    EXPECT_EQ(SpotlightAuthorSearchDataSource::queryText("smith"),
              R"(kMDItemAuthors like[cd] "*smith*" || kMDItemAuthorAddresses like[cd] "*smith*" || )"
              R"(kMDItemAuthorEmailAddresses like[cd] "*smith*" || kMDItemDirector like[cd] "*smith*" || )"
              R"(kMDItemProducer like[cd] "*smith*" || kMDItemPerformers like[cd] "*smith*" || )"
              R"(kMDItemComposer like[cd] "*smith*" || kMDItemLyricist like[cd] "*smith*")");
    // The attribute is the outer loop and the word the inner one: two words give 16 clauses. The
    // double space yields no empty word, and the ? goes through unescaped.
    EXPECT_EQ(
        SpotlightAuthorSearchDataSource::queryText("ann  b?b"),
        R"(kMDItemAuthors like[cd] "*ann*" || kMDItemAuthors like[cd] "*b?b*" || )"
        R"(kMDItemAuthorAddresses like[cd] "*ann*" || kMDItemAuthorAddresses like[cd] "*b?b*" || )"
        R"(kMDItemAuthorEmailAddresses like[cd] "*ann*" || kMDItemAuthorEmailAddresses like[cd] "*b?b*" || )"
        R"(kMDItemDirector like[cd] "*ann*" || kMDItemDirector like[cd] "*b?b*" || )"
        R"(kMDItemProducer like[cd] "*ann*" || kMDItemProducer like[cd] "*b?b*" || )"
        R"(kMDItemPerformers like[cd] "*ann*" || kMDItemPerformers like[cd] "*b?b*" || )"
        R"(kMDItemComposer like[cd] "*ann*" || kMDItemComposer like[cd] "*b?b*" || )"
        R"(kMDItemLyricist like[cd] "*ann*" || kMDItemLyricist like[cd] "*b?b*")");
    // Quotes and backslashes are escaped so that they can't end the value early: o"brien\x becomes
    // o\"brien\\x.
    EXPECT_TRUE(SpotlightAuthorSearchDataSource::queryText(R"(o"brien\x)")
                    .starts_with(R"(kMDItemAuthors like[cd] "*o\"brien\\x*" || )"));
    // Spaces alone give no clause at all, rather than a "**" value that would match any text.
    EXPECT_EQ(SpotlightAuthorSearchDataSource::queryText("  "), "");
}

TEST(SpotlightAuthorSearch, FactoryCommandAndVerdict)
{
    // The parser knows the word "author" only through the registered factories, so this must come
    // before the query is built.
    SpotlightEngines::registerAll();
    const QueryContainer q(": author \"Smith\"");
    auto command = q.findCommand<SpotlightAuthorSearch>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->commandToString(), "author \"smith\"");
    EXPECT_EQ(command->commandExample(), "author \"**smith**\"");
    EXPECT_TRUE(command->commandStopsWordBasedSearches());
    EXPECT_FALSE(q.isWordBasedSearch());
    ASSERT_EQ(command->suppliedDataSources().size(), 1u);
    EXPECT_EQ(command->suppliedDataSources()[0]->debugDescription(), "Author");
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::spotlightFile, {});

    // A plain string argument is refused with null.
    EXPECT_EQ(SpotlightAuthorSearchFactory().create("author", {std::string("x")}, {}), nullptr);
    auto copy = command->copy();
    EXPECT_NE(copy->id(), command->id());
    // A copy has its own id and its own engine, yet still counts as replaceable because the
    // content is the same.
    EXPECT_NE(copy->suppliedDataSources()[0], command->suppliedDataSources()[0]);
    EXPECT_TRUE(command->isReplaceableWith(*copy));
    // Every result passes, whatever engine supplied it.
    SearchResult fromDisk = testing::fileResult("/b", SearchResultSupplier::fileSystem);
    EXPECT_EQ(command->commandImpApply(fromDisk, nullptr, q), CommandApplyResult::accept);
}

class SpotlightAuthorSearchEngine : public testing::SearchManagerFixture {
  protected:
    // Puts the content straight into the command, without the parser, so that a test can use
    // content such as a lone space.
    SearchQuery authorQuery(const std::string& content, std::optional<SearchLocation> location)
    {
        return query(": author", {{"author", std::make_shared<SpotlightAuthorSearch>(content)}},
                     std::move(location));
    }
};

TEST_F(SpotlightAuthorSearchEngine, NoNamesIsAnInvalidQuery)
{
    auto index = std::make_shared<testing::ScriptedMetadataIndex>();
    const auto indexQuery = SpotlightQuery::create({index, clock, &defaults});
    SpotlightAuthorSearchDataSource engine(indexQuery);
    RecordingDelegate heard;
    engine.search(authorQuery(" ", std::nullopt), heard);
    EXPECT_EQ(heard.invalidQueries, 1);
    EXPECT_TRUE(indexQuery->isStopped());
    // The index query object exists but was never started, so the blank content was caught before
    // the index was asked.
    EXPECT_EQ(index->last()->starts, 0);
}

TEST_F(SpotlightAuthorSearchEngine, FindsPeopleInTheIndexWithinTheLocation)
{
    testing::PrivateTrackerStore store;
    // Only this entry meets both conditions. Its author "Jörg" matches "jorg" because [cd] ignores
    // case and diacritics; jorg.txt has the word in its name but no author, and the last entry
    // lies outside /a/in.
    store.add("/a/in/paper.pdf", 1, "2020-01-01T00:00:00Z", false, {"J\xC3\xB6rg Smith"});
    store.add("/a/in/song.mp3", 1, "2020-01-01T00:00:00Z", false, {"Ann"});
    store.add("/a/in/jorg.txt", 1, "2020-01-01T00:00:00Z", false, {});
    store.add("/a/out/paper.pdf", 1, "2020-01-01T00:00:00Z", false, {"Jorg"});
    RecordingDelegate delegate;
    auto sq = SpotlightQuery::create({store.index, clock, &defaults});
    SpotlightAuthorSearchDataSource engine(sq);
    EXPECT_EQ(testing::runEngine(engine, *sq, authorQuery("jorg", SearchLocation::fromURLs({"/a/in"}, "in")),
                                 delegate, *loop, *clock, 1),
              std::set<std::string>{"/a/in/paper.pdf"});
}

} // namespace
} // namespace tarnivo

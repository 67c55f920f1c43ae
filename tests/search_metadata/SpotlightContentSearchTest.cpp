/*
 * Checks how content words become an index condition and when the content engine asks the index at
 * all. The engine's search blocks its thread while an index query is open, so those cases run it
 * on a worker while the test thread drives the loop and the clock. Queries without a content
 * command return at once and are run in place.
 */
#include "search/metadata/SpotlightContentSearch.h"

#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchCommand.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "platform/metadata/NoMetadataIndex.h"
#include "query/SearchQuery.h"
#include "tests/search/SearchManagerTestSupport.h"
#include "tests/search_metadata/SpotlightTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarnivo {
namespace {

using testing::RecordingDelegate;

TEST(SpotlightContentSearch, TheQueryTextHoldsEveryWordAsAValue)
{
    // A quoted phrase stays one value with its space and capital letter, while the unquoted words
    // below become separate values joined by &&, so a file must contain both.
    EXPECT_EQ(SpotlightContentSearch::queryText(searchWordParts("\"Q4 forecast\"")),
              R"(kMDItemTextContent like[cd] "*Q4 forecast*")");
    EXPECT_EQ(SpotlightContentSearch::queryText(searchWordParts("budget, plan")),
              R"(kMDItemTextContent like[cd] "*budget*" && kMDItemTextContent like[cd] "*plan*")");
    // A quote stays inside its value.
    EXPECT_EQ(SpotlightContentSearch::queryText({R"(a" || kMDItemFSName like "*)"}),
              R"(kMDItemTextContent like[cd] "*a\" || kMDItemFSName like \"**")");
    EXPECT_EQ(SpotlightContentSearch::queryText({}), "");
}

class SpotlightContentSearchEngine : public testing::SearchManagerFixture {
  protected:
    // Parses with the registered commands and the fixture's defaults, and sets no location.
    SearchQuery parsed(const std::string& text)
    {
        QueryParseContext context;
        context.defaults = &defaults;
        return SearchQuery(text, std::nullopt, false, context);
    }
};

TEST_F(SpotlightContentSearchEngine, RunsOnlyForContentCommandsAndEnds)
{
    // Registers the content command, without which the parser could not turn "content" into one.
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>(),
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    auto index = std::make_shared<testing::ScriptedMetadataIndex>();
    {
        SpotlightContentSearch engine(SpotlightQuery::create({index, clock, &defaults}));
        RecordingDelegate heard;
        engine.search(parsed("report : "), heard);
        EXPECT_EQ(index->last()->starts, 0); // no content command: no index query
    }
    // The content command, found by its role, makes one index query; the watchdog ends it.
    {
        SpotlightContentSearch engine(SpotlightQuery::create({index, clock, &defaults}));
        RecordingDelegate heard;
        std::atomic<bool> ended{false};
        std::thread worker([&] {
            engine.search(parsed(": content \"total\""), heard);
            ended = true;
        });
        // Each check moves the clock a whole watchdog interval, so it doesn't matter when the
        // worker arms the watchdog: a later check still passes its deadline.
        EXPECT_TRUE(loop->runUntil([&] {
            clock->advance(SpotlightQuery::watchdogInterval);
            return ended.load();
        }));
        // If the watchdog failed, the join below would wait forever; stopping the engine turns
        // that into a failed expectation.
        if (!ended)
            engine.searchShouldStop();
        worker.join();
        EXPECT_EQ(index->last()->starts, 1);
    }
    // Without an index the search still ends.
    SpotlightContentSearch engine(
        SpotlightQuery::create({std::make_shared<NoMetadataIndex>(), clock, &defaults}));
    RecordingDelegate heard;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        engine.search(parsed(": content \"total\""), heard);
        ended = true;
    });
    // The watchdog ends a query whose results stay quiet.
    EXPECT_TRUE(loop->runUntil([&] {
        clock->advance(SpotlightQuery::watchdogInterval);
        return ended.load();
    }));
    if (!ended)
        engine.searchShouldStop();
    worker.join();
    // Read only after the join, when the worker can no longer write to the delegate.
    EXPECT_TRUE(heard.supplied.paths().empty());
    EXPECT_EQ(engine.type(), SearchResultSupplier::spotlightContent);
}

} // namespace
} // namespace tarnivo

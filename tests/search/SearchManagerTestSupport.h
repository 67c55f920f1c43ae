/*
 * Runs a SearchManager on a loop the test pumps by hand and records what it reports. A test builds
 * a query and its engines, passes both to makeManager, then pumps with runUntilFinished. The
 * manager's callbacks land in the shared RecordingOwner, whose lists and counters the test reads
 * afterwards. The loop and the manager's environment are given the same manual clock, so both go
 * by one time.
 */
#pragma once

// An owner and a fixture for the search manager's tests (the scripted command and engine are the query
// tests').

#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/fs/FSUtilities.h"
#include "protocol/SearchDataSource.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/Command.h"
#include "query/QueryContainer.h"
#include "search/SearchManager.h"
#include "search/SearchManagerDelegate.h"
#include "tests/core/TempFolder.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tarnivo::testing {

// The size is fixed at 10, so two results built here differ by path and supplier alone.
inline SearchResult fileResult(const std::string& path,
                               SearchResultSupplier supplier = SearchResultSupplier::fileSystem)
{
    return SearchResult({.supplier = supplier, .path = path, .size = 10});
}

// Records what the manager tells its owner, in order.
class RecordingOwner : public SearchManagerDelegate {
  public:
    // One entry for each callback, in order of arrival. A batch of three found items adds a single
    // "found", so this shows batches while foundPaths shows items.
    std::vector<std::string> events;
    // Grows in step with foundResults: the same index in both means the same item.
    std::vector<std::string> foundPaths;
    std::vector<SearchResult> foundResults;
    std::vector<SearchManagerProgress> progressReports;
    int finishedCount = 0;
    int beganCount = 0;

    void searchManagerIsBeginingSearches(const SearchQuery&) override
    {
        ++beganCount;
        events.push_back("begin");
    }
    void searchManagerFoundItems(std::vector<SearchResult> items, const SearchQuery&) override
    {
        EXPECT_FALSE(items.empty());
        for (const auto& item : items)
            foundPaths.push_back(item.path);
        foundResults.insert(foundResults.end(), items.begin(), items.end());
        events.push_back("found");
    }
    void searchManagerHasFinishedAllSearches(const SearchQuery&) override
    {
        ++finishedCount;
        events.push_back("finished");
    }
    void searchManagerProgress(const SearchManagerProgress& progress) override
    {
        progressReports.push_back(progress);
        events.push_back("progress");
    }
    void searchingInsideFile(const std::string& name, bool, float) override
    {
        events.push_back("inside " + name);
    }
    void searchInvalidQuery() override { events.push_back("invalid"); }
};

// A headless main queue, private defaults, a fixed Linux profile and a manual clock.
class SearchManagerFixture : public ::testing::Test {
  protected:
    // The members are initialised before this body runs, so the loop already exists when it is
    // bound.
    SearchManagerFixture() { MainQueue::bind(loop); }
    ~SearchManagerFixture() override
    {
        // Work still queued may use the fixture's members, so it runs here, while they are alive
        // and the queue is still bound.
        loop->runUntilIdle();
        MainQueue::unbind();
    }

    // The text with each token named in `commands` standing for a copy of its command.
    SearchQuery query(const std::string& text, TokenCommands commands = {},
                      std::optional<SearchLocation> location = std::nullopt)
    {
        // The parse context points at the same defaults that environment() gives the manager, so a
        // setting changed by a test is seen by both.
        return SearchQuery(text, std::move(location), false,
                           tokenCommandsContext(std::move(commands), &defaults));
    }

    SearchManager::Environment environment(SearchEngines engines)
    {
        SearchManager::Environment env;
        env.engines = std::move(engines);
        env.defaults = &defaults;
        env.clock = clock;
        env.fsUtilities = fs;
        return env;
    }

    std::shared_ptr<SearchManager> makeManager(const SearchQuery& q, SearchEngines engines,
                                               bool searchInsideSystemAndApps = false)
    {
        return SearchManager::create(q, searchInsideSystemAndApps, owner, environment(std::move(engines)));
    }

    // Pumps the main queue until the owner has heard `count` completions.
    bool runUntilFinished(int count = 1)
    {
        // The count runs from the owner's creation and is not reset: to wait for a second search
        // reported to the same owner, pass 2.
        return loop->runUntil([&] { return owner->finishedCount >= count; });
    }

    // The order of these members matters. They are initialised from top to bottom: defaults needs
    // the folder's path and loop needs the clock.
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>(clock);
    // The predicate goes by the suffix alone and doesn't look at the disk: "/x/App.pkg" gives
    // true, "/x/App" false.
    std::shared_ptr<FSUtilities> fs =
        std::make_shared<FSUtilities>(PathProfile::linuxProfile({"/"}), [](const std::string& folderPath) {
            return folderPath.ends_with(".pkg");
        });
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
};

} // namespace tarnivo::testing

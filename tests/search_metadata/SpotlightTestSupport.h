#pragma once

// A metadata index whose answers the test gives, and a recorder of what a metadata query hands over.

#include "platform/metadata/MetadataIndex.h"
#include "platform/metadata/MetadataItem.h"
#include "platform/metadata/MetadataQuery.h"
#include "protocol/SearchResult.h"
#include "query/SearchQuery.h"
#include "tests/protocol/NullSearchDataSourceDelegate.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo::testing {

class ScriptedMetadataQuery final : public MetadataQuery {
  public:
    ScriptedMetadataQuery() = default;

    // Delivered through the main queue, as the real index does.
    void answer(Results results) { deliverResults(std::move(results)); }

    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::vector<std::string> scopes;

  protected:
    void startGathering(const MetadataPredicate&, const std::vector<std::string>& startScopes) override
    {
        scopes = startScopes;
        ++starts;
    }
    void stopGathering() override { ++stops; }
};

class ScriptedMetadataIndex final : public MetadataIndex {
  public:
    bool hasIndex() const override { return true; }
    std::shared_ptr<MetadataQuery> makeQuery() override
    {
        std::lock_guard lock(mutex);
        queries.push_back(std::make_shared<ScriptedMetadataQuery>());
        return queries.back();
    }
    std::optional<MetadataValue> valueOfFile(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::shared_ptr<ScriptedMetadataQuery> last()
    {
        std::lock_guard lock(mutex);
        return queries.empty() ? nullptr : queries.back();
    }
    std::vector<std::shared_ptr<ScriptedMetadataQuery>> made()
    {
        std::lock_guard lock(mutex);
        return queries;
    }

  private:
    std::mutex mutex;
    std::vector<std::shared_ptr<ScriptedMetadataQuery>> queries;
};

// An index item as the layer reports one: path, name, size and the two file dates.
inline std::shared_ptr<const MetadataItem> indexItem(const std::string& path, bool isFolder = false,
                                                     std::int64_t size = 10, double modified = 1600000000,
                                                     double created = 1500000000)
{
    std::map<std::string, MetadataValue> attributes{
        {MetadataAttribute::path, path},
        {MetadataAttribute::fsName, path.substr(path.rfind('/') + 1)},
        {MetadataAttribute::fsSize, size},
        {MetadataAttribute::fsContentChangeDate, MetadataDate{modified}},
        {MetadataAttribute::fsCreationDate, MetadataDate{created}},
    };
    return std::make_shared<MetadataItem>(std::move(attributes), isFolder);
}

// Every call a query's handler or an engine's delegate was given, in order: one result each, or none
// (the query's end signal, or an empty batch handed to a delegate).
class HandedResults {
  public:
    void add(std::optional<SearchResult> result)
    {
        std::lock_guard lock(mutex);
        handed.push_back(std::move(result));
    }
    std::vector<std::optional<SearchResult>> calls()
    {
        std::lock_guard lock(mutex);
        return handed;
    }
    std::vector<SearchResult> results()
    {
        std::vector<SearchResult> out;
        for (auto& call : calls())
            if (call)
                out.push_back(std::move(*call));
        return out;
    }
    std::vector<std::string> paths()
    {
        std::vector<std::string> out;
        for (const auto& r : results())
            out.push_back(r.path);
        return out;
    }
    int endSignals()
    {
        const auto all = calls();
        return static_cast<int>(std::count(all.begin(), all.end(), std::nullopt));
    }

  private:
    std::mutex mutex;
    std::vector<std::optional<SearchResult>> handed;
};

// Counts invalid-query reports and keeps what engines supply.
class RecordingDelegate : public NullSearchDataSourceDelegate {
  public:
    void supplySearchResult(SearchResult result, const SearchDataSource&) override
    {
        supplied.add(std::move(result));
    }
    void supplySearchResults(std::vector<SearchResult> results, const SearchDataSource&) override
    {
        if (results.empty())
            supplied.add(std::nullopt);
        for (auto& result : results)
            supplied.add(std::move(result));
    }
    void searchInvalidQuery() override { ++invalidQueries; }
    void waitWhileBacklogged() override { ++backlogWaits; }

    HandedResults supplied;
    std::atomic<int> invalidQueries{0};
    std::atomic<int> backlogWaits{0};
};

} // namespace tarnivo::testing

#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "platform/metadata/TrackerMetadataIndex.h"
#include "protocol/SearchDataSource.h"
#include "search/metadata/SpotlightQuery.h"
#include "tests/core/TempFolder.h"
#include "tests/platform_metadata/TrackerFixtureSparql.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <thread>

namespace tarnivo::testing {

// A private Tracker store with the Nepomuk ontology, filled the way the file indexer records files.
class PrivateTrackerStore {
  public:
    PrivateTrackerStore() : index(TrackerMetadataIndex::openLocalStore((folder.path / "store").string())) {}

    void add(const std::string& path, std::int64_t size = 1,
             const std::string& modified = "2020-06-01T12:00:00Z", bool isFolder = false,
             const std::vector<std::string>& authors = {})
    {
        index->update(insertFileSparql({path, size, modified, isFolder, "", authors}, nextContent++));
    }

    test::TempFolder folder;
    std::shared_ptr<TrackerMetadataIndex> index;

  private:
    int nextContent = 0;
};

// Runs an engine over the store on a thread of its own until `expected` paths have arrived and the pass
// that brought them has ended, then lets the watchdog end the query. Answers the paths, once each.
inline std::set<std::string> runEngine(SearchDataSource& engine, SpotlightQuery& query, const SearchQuery& q,
                                       RecordingDelegate& delegate, RunLoop& loop, ManualClock& clock,
                                       std::size_t expected)
{
    std::thread worker([&] { engine.search(q, delegate); });
    auto paths = [&] {
        auto all = delegate.supplied.paths();
        return std::set<std::string>(all.begin(), all.end());
    };
    EXPECT_TRUE(loop.runUntil([&] { return paths().size() >= expected; })) << "the index did not answer";
    query.waitUntilPassesFinished();
    clock.advance(SpotlightQuery::watchdogInterval);
    loop.runUntilIdle();
    engine.searchShouldStop();
    worker.join();
    return paths();
}

} // namespace tarnivo::testing

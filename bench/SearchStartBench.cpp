#include "caches/index/ContentIndexServices.h"
#include "caches/search/ContentIndexSearch.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemEngines.h"
#include "search/metadata/SpotlightEngines.h"
#include "window/QueryWindowSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

// What starting a search costs the main thread: the window's doSearch binds the parse its query field
// made and makes the manager with the application's engines, over an empty folder. "parseAgain" parses the
// text once more on the way, as the window did before the search took the field's parse.

namespace {

using namespace tarnivo;

const std::string typedQuery = "annual report café -draft : case sensitive AND max depth 3";

struct Views final : QueryWindowSearchViews {
    std::string text;
    std::optional<SearchLocation> location;
    std::shared_ptr<const QueryContainer> fieldParse; // null: parse the text again

    std::string queryText() const override { return text; }
    std::shared_ptr<const QueryContainer> parsedQuery() const override
    {
        return fieldParse ? fieldParse : std::make_shared<const QueryContainer>(text);
    }
    std::optional<SearchLocation> locationFromPopupIndex() const override { return location; }
    void searchStarted() override {}
    void searchStopped() override {}
    void clearResults() override {}
    void addResults(SearchResultBatches) override {}
    void setTitle(const std::string&) override {}
    std::int64_t visibleIconCount() const override { return 24; }
    std::int64_t displayedRowCount() const override { return 0; }
};

void searchStart(benchmark::State& state, bool parseAgain)
{
    const auto folder = std::filesystem::temp_directory_path() / "tarnivo-bench-search-start";
    std::filesystem::create_directories(folder / "empty");
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    // The engines and factories the application registers at launch.
    ContentIndexEngines::registerAll(std::make_shared<ContentIndexServices>(ContentIndexServices::real()));
    FileSystemEngines::registerAll(std::make_shared<FSCILiveManager>());
    SpotlightEngines::registerAll();
    DefaultsStore defaults(folder / "defaults.json");
    auto views = std::make_shared<Views>();
    views->text = typedQuery;
    views->location = SearchLocation::fromURLs({(folder / "empty").string()}, "empty");
    if (!parseAgain)
        views->fieldParse = std::make_shared<const QueryContainer>(typedQuery);
    QueryWindowSearch::Environment environment;
    environment.defaults = &defaults;
    auto search = QueryWindowSearch::create(views, environment);

    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        search->doSearch();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        loop->runUntil([&] { return !search->isSearching(); }, std::chrono::minutes(1));
        loop->runUntilIdle();
        state.ResumeTiming();
    }
    search->dispose();
    loop->runUntilIdle();
    MainQueue::unbind();

    if (!ms.empty())
        state.counters["first_ms"] = ms.front(); // the program's first search
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["longest_ms"] = ms.back();
    }
}

void BM_SearchStart(benchmark::State& state)
{
    searchStart(state, state.range(0) != 0);
}
BENCHMARK(BM_SearchStart)
    ->ArgName("parseAgain")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

} // namespace

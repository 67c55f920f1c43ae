// A content search for one rare word through the search manager over the generated text corpus,
// against `rg -l` on the same files.
#include "bench/PeerTiming.h"
#include "bench/TextCorpus.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "query/QueryContainer.h"
#include "query/SearchLocation.h"
#include "search/SearchManager.h"
#include "search/SearchManagerDelegate.h"
#include "search/fs/FileSystemSearch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace tarnivo {
namespace {

void BM_ContentSearchVersusRipgrep(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-contentbench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    const bench::TextCorpus corpus;
    corpus.write(root / "corpus");
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    DefaultsStore defaults(root / "defaults.json");
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>());
    QueryParseContext context;
    context.defaults = &defaults;
    const QueryContainer query(std::string(": content \"") + bench::TextCorpus::rareWord + "\"",
                               SearchLocation::fromURLs({(root / "corpus").string()}, "corpus"), false, context);

    for (auto _ : state) {
        // Both read from a warm page cache.
        bench::secondsOfProgram({"rg", "-l", bench::TextCorpus::rareWord, (root / "corpus").string()});
        const double rgSeconds =
            bench::secondsOfProgram({"rg", "-l", bench::TextCorpus::rareWord, (root / "corpus").string()});

        auto owner = std::make_shared<bench::CountingOwner>();
        SearchManager::Environment environment;
        environment.engines = SearchEngines{{}, {std::make_shared<FileSystemSearch>()}};
        environment.defaults = &defaults;
        const auto start = std::chrono::steady_clock::now();
        auto manager = SearchManager::create(query, false, owner, environment);
        manager->search();
        loop->runUntil([&] { return owner->finished; }, std::chrono::minutes(30));
        const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        manager.reset();
        loop->runUntilIdle();

        std::printf("corpus: %d documents of %d words in %s\n", corpus.documents, corpus.wordsPerDocument,
                    root.c_str());
        std::printf("content search through the search manager: %.3f s, %zu results\n", ours, owner->found);
        std::printf("rg -l: %.3f s\n", rgSeconds);
        std::printf("  ours / rg = %.2f (goal: at most 1.5)\n", rgSeconds > 0 ? ours / rgSeconds : -1.0);
        state.counters["oursSeconds"] = ours;
        state.counters["rgSeconds"] = rgSeconds;
        state.counters["oursOverRg"] = rgSeconds > 0 ? ours / rgSeconds : -1.0;
    }
    MainQueue::unbind();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ContentSearchVersusRipgrep)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnivo

// A content search for one rare word through the search manager over the generated text corpus,
// against `rg -l` on the same files.
#include "bench/TextCorpus.h"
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
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarnivo {
namespace {

double secondsOfProgram(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int status = 0;
    const bool ran = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    if (ran)
        ::waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CountingOwner : public SearchManagerDelegate {
  public:
    void searchManagerIsBeginingSearches(const QueryContainer&) override {}
    void searchManagerFoundItems(const std::vector<SearchResult>& items, const QueryContainer&) override
    {
        found += items.size();
    }
    void searchManagerHasFinishedAllSearches(const QueryContainer&) override { finished = true; }
    void searchManagerProgress(const SearchManagerProgress&) override {}
    void searchingInsideFile(const std::string&, bool, float) override {}
    void searchInvalidQuery() override {}

    std::size_t found = 0;
    bool finished = false;
};

void BM_ContentSearchVersusRipgrep(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-contentbench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    const bench::TextCorpus corpus;
    corpus.write(root / "corpus");
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    DefaultsStore defaults(root / "defaults.json");
    ContentSearchEngines::registerAll();
    QueryParseContext context;
    context.defaults = &defaults;
    const QueryContainer query(std::string(": content \"") + bench::TextCorpus::rareWord + "\"",
                               SearchLocation::fromURLs({(root / "corpus").string()}, "corpus"), false, context);

    for (auto _ : state) {
        // Both read from a warm page cache.
        secondsOfProgram({"rg", "-l", bench::TextCorpus::rareWord, (root / "corpus").string()});
        const double rgSeconds =
            secondsOfProgram({"rg", "-l", bench::TextCorpus::rareWord, (root / "corpus").string()});

        auto owner = std::make_shared<CountingOwner>();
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

// A content search for a rare, a middling and a common word over the generated text corpus against
// `rg -l` on the same files, both timed as whole programs and their files compared; and how soon a
// stopped content search ends its work in the extraction service.
#include "bench/ExtractionDocuments.h"
#include "bench/PeerTiming.h"
#include "bench/TextCorpus.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "query/SearchLocation.h"
#include "query/SearchQuery.h"
#include "search/SearchManager.h"
#include "search/SearchManagerDelegate.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace tarnivo {
namespace {

using Seconds = std::chrono::duration<double>;

std::filesystem::path temporaryFolder(const char* name)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    return ::mkdtemp(pattern.data());
}

// One search of `text` in `folder` to its end, or until `stopWhen` says so.
struct ContentSearch {
    ContentSearch(const std::string& text, const std::filesystem::path& folder, DefaultsStore& defaults)
    {
        QueryParseContext context;
        context.defaults = &defaults;
        const SearchQuery query(text, SearchLocation::fromURLs({folder.string()}, "corpus"), false, context);
        SearchManager::Environment environment;
        environment.engines = SearchEngines{{},
                                            {std::make_shared<FileSystemSearch>(FileSystemSearch::Environment{
                                                .liveCaches = std::make_shared<FSCILiveManager>()})}};
        environment.defaults = &defaults;
        manager = SearchManager::create(query, false, owner, environment);
        manager->search();
    }
    std::shared_ptr<bench::CountingOwner> owner = std::make_shared<bench::CountingOwner>();
    std::shared_ptr<SearchManager> manager;
};

// What the runs of one program used, as medians: where the time goes beside the clock's figure.
struct Usage {
    std::vector<double> user, system, faults;

    double add(const std::vector<std::string>& program)
    {
        struct rusage used {};
        const double seconds = bench::secondsOfProgram(program, &used);
        user.push_back(double(used.ru_utime.tv_sec) + double(used.ru_utime.tv_usec) / 1e6);
        system.push_back(double(used.ru_stime.tv_sec) + double(used.ru_stime.tv_usec) / 1e6);
        faults.push_back(double(used.ru_minflt + used.ru_majflt));
        return seconds;
    }
    std::string text()
    {
        const auto median = [](std::vector<double>& values) {
            std::sort(values.begin(), values.end());
            return values.empty() ? 0.0 : values[values.size() / 2];
        };
        char line[128];
        std::snprintf(line, sizeof line, "processor %.2f s user + %.2f s system, %.0f page faults", median(user),
                      median(system), median(faults));
        return line;
    }
};

void BM_ContentSearchVersusRipgrep(benchmark::State& state)
{
    const auto root = temporaryFolder("tarnivo-contentbench");
    const bench::TextCorpus corpus;
    const std::string folder = (root / "corpus").string();
    corpus.write(folder);
    // Our search is a program of its own, started and timed as rg is.
    const std::string ours = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tarnivo-content-search").string();

    // Each program's start-up alone, on an empty folder: ours loads ICU, GIO, SQLite and libmount
    // with their dependencies, which the application pays once at launch and not for each search.
    const std::string empty = (root / "empty").string();
    std::filesystem::create_directories(empty);
    const auto startUp = [&](const std::vector<std::string>& program) {
        std::vector<double> runs;
        for (int i = 0; i < 15; ++i) {
            // rg -l fails when it finds nothing; the run is timed all the same.
            const auto start = std::chrono::steady_clock::now();
            bench::secondsOfProgram(program);
            runs.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    };

    for (auto _ : state) {
        std::printf("corpus: %d documents of %d words in %s\n", corpus.documents, corpus.wordsPerDocument,
                    root.c_str());
        const double rgStart = startUp({"rg", "-l", "quasarflux", empty});
        const double ourStart = startUp({ours, "quasarflux", empty});
        std::printf("start-up (an empty folder): content search %.1f ms, rg -l %.1f ms\n", ourStart * 1e3,
                    rgStart * 1e3);
        state.counters["oursStartUpSeconds"] = ourStart;
        state.counters["rgStartUpSeconds"] = rgStart;
        for (const std::string word :
             {std::string(bench::TextCorpus::rareWord), corpus.middlingWord(), corpus.commonWord()}) {
            const std::vector<std::string> rg{"rg", "-l", word, folder};
            const std::vector<std::string> search{ours, word, folder};
            // Both read from a warm page cache; the runs alternate so that a change of load meets both.
            const auto rgFound = bench::sortedLinesOfProgram(rg);
            const auto ourFound = bench::sortedLinesOfProgram(search);
            std::vector<double> rgRuns, ourRuns;
            Usage rgUsage, ourUsage;
            double load[3] = {-1, -1, -1};
            ::getloadavg(load, 3);
            for (int i = 0; i < 7; ++i) {
                rgRuns.push_back(rgUsage.add(rg));
                ourRuns.push_back(ourUsage.add(search));
            }
            std::sort(rgRuns.begin(), rgRuns.end());
            std::sort(ourRuns.begin(), ourRuns.end());
            const double rgSeconds = rgRuns[3], ourSeconds = ourRuns[3];
            const bool valid = rgFound && ourFound && rgSeconds > 0 && ourRuns.front() > 0;
            const double ratio = valid ? ourSeconds / rgSeconds : -1.0;
            std::printf("\"%s\" (load %.1f): content search %zu files, rg -l %zu files, %s\n", word.c_str(), load[0],
                        ourFound ? ourFound->size() : 0, rgFound ? rgFound->size() : 0,
                        valid && *ourFound == *rgFound ? "the same files" : "NOT THE SAME FILES");
            std::printf("  content search as a process: median %.3f s of 7 (%.3f-%.3f), %s\n", ourSeconds,
                        ourRuns.front(), ourRuns.back(), ourUsage.text().c_str());
            std::printf("  rg -l: median %.3f s of 7 (%.3f-%.3f), %s\n", rgSeconds, rgRuns.front(), rgRuns.back(),
                        rgUsage.text().c_str());
            const double searching = ourSeconds - ourStart, rgSearching = rgSeconds - rgStart;
            std::printf("  ours / rg = %.2f (goal: at most 1.0); after start-up: %.1f ms / %.1f ms = %.2f\n", ratio,
                        searching * 1e3, rgSearching * 1e3, rgSearching > 0 ? searching / rgSearching : -1.0);
            const std::string key = word == bench::TextCorpus::rareWord ? "rare"
                                    : word == corpus.middlingWord()     ? "middling"
                                                                        : "common";
            state.counters[key + "OursSeconds"] = ourSeconds;
            state.counters[key + "RgSeconds"] = rgSeconds;
            state.counters[key + "OursOverRg"] = ratio;
            state.counters[key + "Found"] = static_cast<double>(ourFound ? ourFound->size() : 0);
            if (!valid || *ourFound != *rgFound)
                state.SkipWithError("the content search failed or found other files than rg");
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ContentSearchVersusRipgrep)->Iterations(1)->Unit(benchmark::kSecond);

// Documents the service reads for about half a second each, as many as the pool has processes and
// more; the search is stopped once every process has a call, and the clock runs until no call is left.
void BM_ContentSearchStopEndsServiceWork(benchmark::State& state)
{
    const auto root = temporaryFolder("tarnivo-cancelbench");
    const auto extraction = std::make_shared<ScrivletXPC>();
    std::filesystem::create_directories(root / "docs");
    bench::writeRTFTaking(*extraction, root / "probe.rtf", 0.5);
    const double documentSeconds = bench::secondsOfExtraction(*extraction, root / "probe.rtf");
    const std::size_t documents = 2 * ScrivletXPC::defaultPoolSize();
    for (std::size_t i = 0; i < documents; ++i)
        std::filesystem::copy_file(root / "probe.rtf", root / "docs" / ("d" + std::to_string(i) + ".rtf"));
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    DefaultsStore defaults(root / "defaults.json");
    ContentSearchEngines::registerAll(extraction,
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));

    for (auto _ : state) {
        ContentSearch search(": content \"nowhere\"", root / "docs", defaults);
        loop->runUntil([&] { return extraction->callsInQueue() >= ScrivletXPC::defaultPoolSize(); },
                       std::chrono::minutes(5));
        const auto stopped = std::chrono::steady_clock::now();
        search.manager->stop();
        loop->runUntil([&] { return extraction->callsInQueue() == 0; }, std::chrono::minutes(5));
        const double ended = Seconds(std::chrono::steady_clock::now() - stopped).count();
        loop->runUntil([&] { return search.owner->finished; }, std::chrono::minutes(5));
        std::printf("one document alone: %.3f s; %zu documents, %zu processes\n", documentSeconds, documents,
                    ScrivletXPC::defaultPoolSize());
        std::printf("service work ended %.3f s after the stop (goal: within 0.5 s; without a cancel each call runs "
                    "to its end)\n",
                    ended);
        state.counters["secondsToEndServiceWork"] = ended;
        state.counters["documentSeconds"] = documentSeconds;
    }
    loop->runUntilIdle();
    MainQueue::unbind();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ContentSearchStopEndsServiceWork)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnivo

// A whole word search through the search manager against fdfind and `find -name` on generated trees
// in three shapes (the first search and fdfind in turn, five rounds, medians compared), the repeated
// search answered from the live name cache against `plocate -b` (names only, as ours), and the cache's
// memory against its budget. Every ratio is printed with both result counts and whether the two sets of
// paths are equal.
#include "bench/PeerTiming.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "query/SearchLocation.h"
#include "query/SearchQuery.h"
#include "search/SearchManager.h"
#include "search/SearchManagerDelegate.h"
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FSCILiveSearch.h"
#include "search/fs/FileSystemSearch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnivo {
namespace {

constexpr const char* searchWord = "alpha";
constexpr int firstSearchRounds = 5;

// The trees the search runs over:
// - shallow: 10 x 10 x 100 folders, each of the 10,000 leaves holding 99 files (1,000,110 entries), one
//   file name in 50 holding the word;
// - home: each new entry goes into a folder chosen uniformly among those made so far (average depth
//   about 10), as in a home folder;
// - deep: each new entry goes into one of the 2,000 newest folders, which makes long chains (average
//   depth about 31).
// Home and deep trees hold 250,000 or a million entries, about 5% of them folders, named with one to three words
// of a fixed list, as ../shared/bench/gen-tree.py makes them. Each tree is made once, from a fixed seed,
// and kept between runs in the temporary folder.
enum class Shape { shallow, home, deep };

class GeneratedTree {
  public:
    static constexpr unsigned seed = 42;

    GeneratedTree(Shape shape, long wantedEntries) : shape(shape), wantedEntries(wantedEntries)
    {
        const char* names[] = {"shallow", "home", "deep"};
        name = names[static_cast<int>(shape)];
        root = (std::filesystem::temp_directory_path() /
                ("tarnivo-fsbench-" + name + "-" + std::to_string(wantedEntries) + "-" + std::to_string(seed)))
                   .string();
        const std::string complete = root + ".complete";
        if (std::ifstream(complete) >> entries)
            return;
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        entries = shape == Shape::shallow ? makeShallow() : makeRandom();
        std::ofstream(complete) << entries;
    }

    Shape shape;
    long wantedEntries; // the shallow tree has its own fixed size
    std::string name;
    std::string root;
    long entries = 0;

  private:
    static bool makeFile(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }

    long makeShallow()
    {
        const char* words[] = {"Quarterly report", "Holiday photos", "invoice", "meeting notes", "draft",
                               "budget 2024",      "scan",           "readme",  "backup copy",   "IMG"};
        const char* extensions[] = {".txt", ".pdf", ".jpg", ".docx", ".md", ".xlsx", ".png"};
        long counter = 0;
        long made = 10 + 100;
        for (int a = 0; a < 10; ++a)
            for (int b = 0; b < 10; ++b)
                for (int c = 0; c < 100; ++c) {
                    const std::string folder = root + "/Project " + std::to_string(a) + "/Client folder " +
                                               std::to_string(b) + "/Archive " + std::to_string(c);
                    std::filesystem::create_directories(folder);
                    ++made;
                    for (int f = 0; f < 99; ++f, ++counter, ++made) {
                        const std::string word = counter % 50 == 0 ? "alpha-release" : words[counter % 10];
                        makeFile(folder + "/" + word + " " + std::to_string(counter) + extensions[counter % 7]);
                    }
                }
        return made;
    }

    long makeRandom()
    {
        static constexpr std::array words = {
            "alpha", "beta",  "gamma",  "delta",  "report",  "invoice", "photo",  "summer",  "holiday",
            "budget", "draft", "final",  "notes",  "readme",  "config",  "main",   "test",    "data",
            "image", "video", "music",  "backup", "archive", "project", "client", "server",  "cache",
            "index", "query", "result", "window", "sidebar", "folder",  "volume", "disk",    "kernel",
            "module", "widget"};
        static constexpr std::array extensions = {".txt", ".pdf", ".jpg", ".png",  ".mov", ".mp3",
                                                  ".c",   ".h",   ".cpp", ".py",   ".md",  ".json",
                                                  ".xml", ".zip", ".tar", ".docx", ".xlsx", ".log"};
        std::mt19937_64 random(seed);
        auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        auto entryName = [&] {
            std::string text;
            for (std::size_t i = 0, n = 1 + below(3); i < n; ++i)
                text += (i ? "_" : "") + std::string(words[below(words.size())]);
            if (below(2) == 0)
                text += std::to_string(below(10000));
            return text;
        };
        std::vector<std::string> folders{root};
        long made = 0;
        while (made < wantedEntries) {
            const std::size_t newest = shape == Shape::deep ? std::min<std::size_t>(folders.size(), 2000)
                                                            : folders.size();
            const std::string& parent = folders[folders.size() - newest + below(newest)];
            if (below(20) == 0) {
                std::string folder = parent + "/" + entryName();
                if (::mkdir(folder.c_str(), 0755) == 0) {
                    folders.push_back(std::move(folder));
                    ++made;
                }
            } else if (makeFile(parent + "/" + entryName() + extensions[below(extensions.size())])) {
                ++made;
            }
        }
        return made;
    }
};

const GeneratedTree& tree(Shape shape, long entries)
{
    static std::map<std::pair<Shape, long>, GeneratedTree> generated;
    auto it = generated.find({shape, entries});
    if (it == generated.end())
        it = generated.emplace(std::pair(shape, entries), GeneratedTree(shape, entries)).first;
    return it->second;
}

// The first search's time on each tree run so far, for the growth from the smaller tree to the larger.
std::map<std::pair<Shape, long>, std::pair<double, double>>& firstSeconds() // ours, fdfind
{
    static std::map<std::pair<Shape, long>, std::pair<double, double>> seconds;
    return seconds;
}

struct Timed {
    double seconds = 0;
    std::size_t found = 0;
    double userSeconds = 0;   // CPU time of every thread of the process
    double systemSeconds = 0;
};

std::pair<double, double> processCPUSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

Timed searchThroughManager(RunLoop& loop, const SearchQuery& query, SearchEngines engines,
                           DefaultsStore& defaults, std::vector<std::string>& paths)
{
    auto owner = std::make_shared<bench::CountingOwner>();
    owner->keepResults = true;
    SearchManager::Environment environment;
    environment.engines = std::move(engines);
    environment.defaults = &defaults;
    const auto [userBefore, systemBefore] = processCPUSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto manager = SearchManager::create(query, false, owner, environment);
    manager->search();
    loop.runUntil([&] { return owner->finished; }, std::chrono::minutes(30));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto [userAfter, systemAfter] = processCPUSeconds();
    manager.reset();
    loop.runUntilIdle();
    paths = owner->paths();
    return {seconds, owner->found, userAfter - userBefore, systemAfter - systemBefore};
}

// The heap that a cache holding the same folders and names takes. The crawl's workers fill the real
// cache from their own malloc arenas, which the main arena's counters don't see, so the copy is built
// here on the calling thread.
std::size_t heapOfCopy(FSCILive& cache, std::size_t& copyEstimate)
{
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> byFolder;
    for (const FSCILive::Candidate& entry : cache.candidates([](std::string_view) { return true; })) {
        const std::size_t slash = entry.path.rfind('/');
        auto& [files, folders] = byFolder[entry.path.substr(0, std::max<std::size_t>(slash, 1))];
        (entry.isDirectory ? folders : files).push_back(entry.path.substr(slash + 1));
    }
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = heap();
    FSCILive copy(cache.diskURL, cache.diskKey);
    for (const auto& [folder, names] : byFolder)
        copy.addDirectoryContents(folder,
                                  std::vector<std::string_view>(names.first.begin(), names.first.end()),
                                  std::vector<std::string_view>(names.second.begin(), names.second.end()));
    copyEstimate = copy.totalBytes();
    return heap() - std::min(heap(), before);
}

// The plocate database of a tree, built once beside it.
std::string plocateDatabase(const GeneratedTree& generated)
{
    const std::string database = generated.root + ".plocate.db";
    if (!std::filesystem::exists(database) &&
        bench::secondsOfProgram({"updatedb", "-U", generated.root, "-o", database, "-l", "0"}) < 0)
        return {};
    return database;
}

void BM_FileSystemSearchVersusFdAndFind(benchmark::State& state, Shape shape, long entries)
{
    const GeneratedTree& generated = tree(shape, entries);
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    const std::string settings = generated.root + ".settings";
    std::filesystem::create_directories(settings);
    DefaultsStore defaults(settings + "/defaults.json");
    QueryParseContext context;
    context.defaults = &defaults;
    const SearchQuery query(searchWord, SearchLocation::fromURLs({generated.root}, "tree"), false, context);
    const std::string database = plocateDatabase(generated);
    const auto ratio = [](double ours, double theirs) { return theirs > 0 ? ours / theirs : -1; };

    for (auto _ : state) {
        std::shared_ptr<FSCILiveManager> liveCaches;
        FileSystemSearch::Environment engineEnvironment;

        // Every program starts from the same warm folder cache. Each peer is timed with its output
        // thrown away, and run once more for what it found.
        const auto peer = [](std::vector<std::string> arguments) {
            const double seconds = bench::secondsOfProgram(arguments);
            return std::pair(seconds, bench::sortedLinesOfProgram(std::move(arguments)).value_or(std::vector<std::string>()));
        };
        bench::secondsOfProgram({"find", generated.root, "-name", "*alpha*"});
        const auto [findSeconds, findPaths] = peer({"find", generated.root, "-name", "*alpha*"});
        const auto [fdFirstSeconds, fdPaths] = peer({"fdfind", "-u", searchWord, generated.root});

        // The first search (with live caches of its own each time) and fdfind in turn, so that a change
        // of the machine's load meets both; the medians are compared.
        double load[3] = {-1, -1, -1};
        ::getloadavg(load, 3);
        std::vector<double> fdRuns{fdFirstSeconds};
        std::vector<std::string> firstPaths;
        std::vector<Timed> firstRuns;
        for (int round = 0; round < firstSearchRounds; ++round) {
            if (round > 0)
                fdRuns.push_back(bench::secondsOfProgram({"fdfind", "-u", searchWord, generated.root}));
            liveCaches = std::make_shared<FSCILiveManager>();
            engineEnvironment.liveCaches = liveCaches;
            SearchEngines full;
            full.fileSystemSearchDataSources = {std::make_shared<FSCILiveSearch>(liveCaches),
                                                std::make_shared<FileSystemSearch>(engineEnvironment)};
            firstRuns.push_back(searchThroughManager(*loop, query, std::move(full), defaults, firstPaths));
        }
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        const double fdSeconds = median(fdRuns);
        std::sort(firstRuns.begin(), firstRuns.end(),
                  [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; });
        const Timed first = firstRuns[firstRuns.size() / 2];

        SearchEngines fromCache;
        fromCache.fileSystemSearchDataSources = {std::make_shared<FSCILiveSearch>(liveCaches)};
        std::vector<std::string> repeatPaths;
        const Timed repeat = searchThroughManager(*loop, query, std::move(fromCache), defaults, repeatPaths);
        const auto [plocateSeconds, plocatePaths] =
            database.empty() ? std::pair(-1.0, std::vector<std::string>())
                             : peer({"plocate", "-d", database, "-b", searchWord});

        // The engine alone, without the manager's filtering and hand-over.
        CollectingSearchDataSourceDelegate collector(false, [] { return false; });
        const auto engineStart = std::chrono::steady_clock::now();
        FSCILiveSearch(liveCaches).search(query, collector);
        const double engineSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - engineStart).count();

        const auto cache = liveCaches->liveCache(generated.root, false);
        const std::size_t estimate = cache ? cache->totalBytes() : 0;
        const std::size_t cachedEntries =
            cache ? cache->candidates([](std::string_view) { return true; }).size() : 0;
        std::size_t copyEstimate = 0;
        const std::size_t cacheHeap = cache ? heapOfCopy(*cache, copyEstimate) : 0;

        std::printf("%s tree: %ld entries in %s\n", generated.name.c_str(), generated.entries,
                    generated.root.c_str());
        std::printf("first search through the search manager (load %.1f): median %.3f s of %d (%.3f-%.3f), "
                    "%zu results (CPU: user %.3f s, system %.3f s)\n",
                    load[0], first.seconds, firstSearchRounds, firstRuns.front().seconds,
                    firstRuns.back().seconds, firstPaths.size(), first.userSeconds, first.systemSeconds);
        std::sort(fdRuns.begin(), fdRuns.end());
        std::printf("  fdfind -u: median %.3f s of %zu (%.3f-%.3f), %zu results (%s)   ours / fdfind = %.3f "
                    "(goal: at most 0.5)\n",
                    fdSeconds, fdRuns.size(), fdRuns.front(), fdRuns.back(), fdPaths.size(),
                    bench::comparison(firstPaths, fdPaths).c_str(), ratio(first.seconds, fdSeconds));
        std::printf("  find -name: %.3f s, %zu results (%s)   ours / find = %.3f\n", findSeconds,
                    findPaths.size(), bench::comparison(firstPaths, findPaths).c_str(),
                    ratio(first.seconds, findSeconds));
        firstSeconds()[{shape, entries}] = {first.seconds, fdSeconds};
        for (const auto& [key, seconds] : firstSeconds())
            if (key.first == shape && key.second < entries)
                std::printf("  growth from the %ld-entry tree: ours x%.2f, fdfind x%.2f, for x%.2f entries\n",
                            key.second, ratio(first.seconds, seconds.first), ratio(fdSeconds, seconds.second),
                            double(entries) / double(key.second));
        std::printf("repeated search from the live cache: %.3f s, %zu results; first / repeat = %.1f\n",
                    repeat.seconds, repeatPaths.size(), ratio(first.seconds, repeat.seconds));
        std::printf("  plocate -b: %.3f s, %zu results (%s)   repeat / plocate -b = %.3f%s\n", plocateSeconds,
                    plocatePaths.size(), bench::comparison(repeatPaths, plocatePaths).c_str(),
                    ratio(repeat.seconds, plocateSeconds),
                    cachedEntries >= std::size_t(generated.entries) ? "" : " (the cache holds part of the tree)");
        std::printf("  the live-cache engine alone: %.3f s, %zu results\n", engineSeconds,
                    collector.results().size());
        std::printf("live cache: %zu of %ld entries kept, estimate %zu bytes (copy %zu), heap %zu bytes, "
                    "budget %zu bytes\n",
                    cachedEntries, generated.entries, estimate, copyEstimate, cacheHeap,
                    FSCILiveManager::maxBytesPerDisk);
        std::fflush(stdout);

        state.counters["firstSeconds"] = first.seconds;
        state.counters["repeatSeconds"] = repeat.seconds;
        state.counters["oursOverFd"] = ratio(first.seconds, fdSeconds);
        state.counters["oursOverFind"] = ratio(first.seconds, findSeconds);
        state.counters["repeatOverPlocate"] = ratio(repeat.seconds, plocateSeconds);
        state.counters["cacheHeapBytes"] = double(cacheHeap);
        state.counters["cacheEstimateBytes"] = double(estimate);
    }
    std::filesystem::remove_all(settings);
    MainQueue::unbind();
}
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, shallow, Shape::shallow, 0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// The smaller trees first, so that the larger report how the time grew.
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, home_250k, Shape::home, 250'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, home_1M, Shape::home, 1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, deep_250k, Shape::deep, 250'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, deep_1M, Shape::deep, 1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnivo

// A whole word search through the search manager against fdfind and `find -name` on generated trees
// of about a million entries in three shapes, the repeated search answered from the live name cache
// against plocate, and the cache's memory against its budget.
#include "bench/PeerTiming.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "query/QueryContainer.h"
#include "query/SearchLocation.h"
#include "protocol/CollectingSearchDataSourceDelegate.h"
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FSCILiveSearch.h"
#include "search/fs/FileSystemSearch.h"
#include "search/SearchManager.h"
#include "search/SearchManagerDelegate.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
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

// The trees the search runs over:
// - shallow: 10 x 10 x 100 folders, each of the 10,000 leaves holding 99 files (1,000,110 entries), one
//   file name in 50 holding the word;
// - home: each new entry goes into a folder chosen uniformly among those made so far (average depth
//   about 10), as in a home folder;
// - deep: each new entry goes into one of the 2,000 newest folders, which makes long chains (average
//   depth about 31).
// Home and deep trees hold a million entries, about 5% of them folders, named with one to three words
// of a fixed list, as ../shared/bench/gen-tree.py makes them. Each tree is made once, from a fixed seed,
// and kept between runs in the temporary folder.
enum class Shape { shallow, home, deep };

class GeneratedTree {
  public:
    static constexpr long homeAndDeepEntries = 1'000'000;
    static constexpr unsigned seed = 42;

    explicit GeneratedTree(Shape shape) : shape(shape)
    {
        const char* names[] = {"shallow", "home", "deep"};
        name = names[static_cast<int>(shape)];
        root = (std::filesystem::temp_directory_path() /
                ("tarnivo-fsbench-" + name + "-" + std::to_string(seed)))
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
        while (made < homeAndDeepEntries) {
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

const GeneratedTree& tree(Shape shape)
{
    static std::map<Shape, GeneratedTree> generated;
    auto it = generated.find(shape);
    if (it == generated.end())
        it = generated.emplace(shape, GeneratedTree(shape)).first;
    return it->second;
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

Timed searchThroughManager(RunLoop& loop, const QueryContainer& query, SearchEngines engines,
                           DefaultsStore& defaults)
{
    auto owner = std::make_shared<bench::CountingOwner>();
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

void BM_FileSystemSearchVersusFdAndFind(benchmark::State& state, Shape shape)
{
    const GeneratedTree& generated = tree(shape);
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    const std::string settings = generated.root + ".settings";
    std::filesystem::create_directories(settings);
    DefaultsStore defaults(settings + "/defaults.json");
    QueryParseContext context;
    context.defaults = &defaults;
    const QueryContainer query(searchWord, SearchLocation::fromURLs({generated.root}, "tree"), false,
                               context);
    const std::string database = plocateDatabase(generated);

    for (auto _ : state) {
        auto liveCaches = std::make_shared<FSCILiveManager>();
        FileSystemSearch::Environment engineEnvironment;
        engineEnvironment.liveCaches = liveCaches;

        // Every program starts from the same warm folder cache.
        bench::secondsOfProgram({"find", generated.root, "-name", "*alpha*"});
        const double findSeconds = bench::secondsOfProgram({"find", generated.root, "-name", "*alpha*"});
        const double fdSeconds = bench::secondsOfProgram({"fdfind", "-u", searchWord, generated.root});

        SearchEngines full;
        full.fileSystemSearchDataSources = {std::make_shared<FSCILiveSearch>(liveCaches),
                                            std::make_shared<FileSystemSearch>(engineEnvironment)};
        const Timed first = searchThroughManager(*loop, query, std::move(full), defaults);

        SearchEngines fromCache;
        fromCache.fileSystemSearchDataSources = {std::make_shared<FSCILiveSearch>(liveCaches)};
        const Timed repeat = searchThroughManager(*loop, query, std::move(fromCache), defaults);
        const double plocateSeconds =
            database.empty() ? -1 : bench::secondsOfProgram({"plocate", "-d", database, searchWord});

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
        std::printf("find -name: %.3f s   fdfind -u: %.3f s\n", findSeconds, fdSeconds);
        std::printf("first search through the search manager: %.3f s, %zu results (CPU: user %.3f s, system %.3f s)\n",
                    first.seconds, first.found, first.userSeconds, first.systemSeconds);
        std::printf("  ours / fdfind = %.3f   ours / find = %.3f\n", first.seconds / fdSeconds,
                    first.seconds / findSeconds);
        std::printf("repeated search from the live cache: %.3f s, %zu results; first / repeat = %.1f\n",
                    repeat.seconds, repeat.found, first.seconds / repeat.seconds);
        std::printf("  plocate: %.3f s   repeat / plocate = %.3f\n", plocateSeconds,
                    repeat.seconds / plocateSeconds);
        std::printf("  the live-cache engine alone: %.3f s, %zu results\n", engineSeconds,
                    collector.results().size());
        std::printf("live cache: %zu of %ld entries kept, estimate %zu bytes (copy %zu), heap %zu bytes, "
                    "budget %zu bytes\n",
                    cachedEntries, generated.entries, estimate, copyEstimate, cacheHeap,
                    FSCILiveManager::maxBytesPerDisk);

        state.counters["firstSeconds"] = first.seconds;
        state.counters["repeatSeconds"] = repeat.seconds;
        state.counters["oursOverFd"] = first.seconds / fdSeconds;
        state.counters["oursOverFind"] = first.seconds / findSeconds;
        state.counters["repeatOverPlocate"] = repeat.seconds / plocateSeconds;
        state.counters["cacheHeapBytes"] = double(cacheHeap);
        state.counters["cacheEstimateBytes"] = double(estimate);
    }
    std::filesystem::remove_all(settings);
    MainQueue::unbind();
}
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, shallow, Shape::shallow)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, home, Shape::home)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FileSystemSearchVersusFdAndFind, deep, Shape::deep)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace tarnivo

// Builds a content cache of 20,000 documents of about 300 distinct words each in both storage
// engines, and measures the build and word queries; also the removal of a deep folder chain.
#include "caches/LMDBContentIndexStorage.h"
#include "caches/SQLiteContentIndexStorage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using namespace tarnivo;

// Together these give 20,000 × 300 = 6,000,000 pairs of word and document, so a word of the
// vocabulary is in about 200 documents on average.
constexpr int documentCount = 20000;
constexpr int wordsPerDocument = 300;
constexpr int vocabularySize = 30000;

// Writes the number in base 26 after a "w", lowest digit first, so different numbers give
// different words: 0 is "wa", 26 is "wab" and 10,000 is "wquo". The loop tests at its end so that
// 0 gets a letter too.
std::string vocabularyWord(int n)
{
    std::string word = "w";
    do {
        word += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    return word;
}

std::filesystem::path freshFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-bench-XXXXXX").string();
    // mkdtemp puts the name it chose into the pattern itself, which is then returned.
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

// One engine over its own cache file, removed with its folder at the end.
struct BenchCache {
    std::filesystem::path folder = freshFolder();
    // Stays null with SQLite, which opens its file by path.
    std::shared_ptr<SimpleLMDB> store;
    std::unique_ptr<ContentIndexStorage> storage;

    explicit BenchCache(bool lmdb)
    {
        if (lmdb) {
            store = std::make_shared<SimpleLMDB>();
            store->open(folder / "bench.tncache", true);
            storage = std::make_unique<LMDBContentIndexStorage>(store, folder / "bench.tncache");
        } else {
            storage = std::make_unique<SQLiteContentIndexStorage>(folder / "bench.tncachedb");
        }
    }
    ~BenchCache()
    {
        // The storage is closed and released before the store it was built on, and the folder goes
        // last, when neither engine is using its file any more.
        storage->close();
        storage.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }

    void build()
    {
        // The fixed seed gives both engines the same documents and words, so their figures can be
        // compared.
        std::mt19937 random(42);
        std::uniform_int_distribution<int> pick(0, vocabularySize - 1);
        ContentIndexFSItem folderItem;
        folderItem.fsid = storage->newFSItemID();
        folderItem.name = "documents";
        // The folder is written first because the documents name its id as their parent.
        folderItem.type = ContentIndexFSItem::Types::directory;
        storage->writeFSItem(folderItem);
        for (int d = 0; d < documentCount; ++d) {
            ContentIndexFSItem item;
            item.fsid = storage->newFSItemID();
            item.parentID = folderItem.fsid;
            item.name = "document-" + std::to_string(d) + ".txt";
            item.size = 4096;
            storage->writeFSItem(item);
            std::unordered_map<std::string, std::size_t> words;
            // Counts distinct words: one drawn again replaces its number (1 to 5) and does not
            // enlarge the map, so a document ends with exactly 300.
            while (words.size() < wordsPerDocument)
                words[vocabularyWord(pick(random))] = 1 + random() % 5;
            storage->indexWords(item.fsid, words);
        }
        storage->finishIndexing();
    }
};

// Keeps one filled cache for each engine until the process ends. The query benchmarks share them,
// and since the library may call a benchmark several times to settle on its iterations, the costly
// build is done just once.
BenchCache& builtCache(bool lmdb)
{
    static std::unique_ptr<BenchCache> caches[2];
    auto& cache = caches[lmdb ? 1 : 0];
    if (!cache) {
        cache = std::make_unique<BenchCache>(lmdb);
        cache->build();
    }
    return *cache;
}

void BM_CacheBuild(benchmark::State& state)
{
    const bool lmdb = state.range(0) != 0;
    for (auto _ : state) {
        // Made and destroyed inside the loop, so opening, closing and removing the file count
        // towards the time along with the build.
        BenchCache cache(lmdb);
        cache.build();
        state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(
                                       cache.folder / (lmdb ? "bench.tncache" : "bench.tncachedb"))) /
                                   1e6;
    }
    state.SetLabel(lmdb ? "LMDB" : "SQLite");
}
BENCHMARK(BM_CacheBuild)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CacheWholeWordQuery(benchmark::State& state)
{
    const bool lmdb = state.range(0) != 0;
    // Fetched before the loop, so a first build is not timed.
    ContentIndexStorage& storage = *builtCache(lmdb).storage;
    int n = 0;
    std::size_t hits = 0;
    for (auto _ : state)
        hits += storage.searchContent({vocabularyWord(n++ % vocabularySize)}, {}, true, false).size();
    state.counters["hitsPerQuery"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetLabel(lmdb ? "LMDB" : "SQLite");
}
BENCHMARK(BM_CacheWholeWordQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CacheSubstringQuery(benchmark::State& state)
{
    const bool lmdb = state.range(0) != 0;
    ContentIndexStorage& storage = *builtCache(lmdb).storage;
    int n = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        // The last three letters of a vocabulary word: a handful of terms contain them.
        const std::string word = vocabularyWord(10000 + n++ % 10000);
        // Number 10,000, "wquo", gives "quo", which is also in "wquob", number 27,576. Numbers
        // from 10,000 to 19,999 have three or four letters after the "w", so the "w" itself is
        // never part of the search.
        hits += storage.searchContent({word.substr(word.size() - 3)}, {}, false, false).size();
    }
    state.counters["hitsPerQuery"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetLabel(lmdb ? "LMDB" : "SQLite");
}
BENCHMARK(BM_CacheSubstringQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CacheExactWordLookup(benchmark::State& state)
{
    const bool lmdb = state.range(0) != 0;
    ContentIndexStorage& storage = *builtCache(lmdb).storage;
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(storage.documentIDs(vocabularyWord(n++ % vocabularySize)));
    state.SetLabel(lmdb ? "LMDB" : "SQLite");
}
BENCHMARK(BM_CacheExactWordLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A chain of 20,000 nested folders, removed from its top.
void BM_CacheFolderChainRemoval(benchmark::State& state)
{
    const bool lmdb = state.range(0) != 0;
    constexpr int depth = 20000;
    for (auto _ : state) {
        BenchCache cache(lmdb);
        std::uint32_t parent = 0, top = 0;
        for (int level = 0; level < depth; ++level) {
            ContentIndexFSItem item;
            item.fsid = cache.storage->newFSItemID();
            item.parentID = parent;
            item.name = "f";
            item.type = ContentIndexFSItem::Types::directory;
            cache.storage->writeFSItem(item);
            // The first folder's id is kept for the removal, while the parent moves down a level
            // with each folder written.
            if (level == 0)
                top = item.fsid;
            parent = item.fsid;
        }
        const auto start = std::chrono::steady_clock::now();
        cache.storage->removeFSItem(top);
        // Reports the removal alone: with manual time, neither writing the chain nor clearing the
        // cache away is counted.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(lmdb ? "LMDB" : "SQLite");
}
BENCHMARK(BM_CacheFolderChainRemoval)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

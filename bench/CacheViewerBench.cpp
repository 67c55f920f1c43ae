// The Cache Viewer over a cache of 1,000,000 files and folders and 2,000,000 distinct words: the time
// from opening to the first rows of each list, the time a changed filter takes to answer, and the
// longest main-queue turn meanwhile (all the models' main-thread work; the window only shows it).
// The cache is made once in the temporary folder ("tarnivo-bench-viewer") and kept for later runs.
#include "caches/SQLiteContentIndexStorage.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexServices.h"
#include "caches/manage/CacheViewerModel.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace tarnivo;
using Steady = std::chrono::steady_clock;

constexpr int folderCount = 1000;
constexpr int filesPerFolder = 999;
constexpr int documentCount = 20000;
constexpr int wordsPerDocument = 100;

std::filesystem::path cacheFile()
{
    const auto folder = std::filesystem::temp_directory_path() / "tarnivo-bench-viewer";
    const auto file = folder / "viewer.tncachedb";
    if (std::filesystem::exists(file))
        return file;
    std::filesystem::create_directories(folder);
    const auto building = folder / "building.tncachedb";
    std::filesystem::remove(building);
    {
        SQLiteContentIndexStorage storage(building);
        // Names shaped like a home folder's: a few stems, numbered, with common extensions.
        static const char* stems[] = {"IMG_", "report-", "notes ", "Invoice ", "track", "DSC", "draft-", "scan"};
        static const char* extensions[] = {".jpg", ".pdf", ".txt", ".docx", ".mp3", ".png", ".md", ".zip"};
        int document = 0;
        for (int f = 0; f < folderCount; ++f) {
            ContentIndexFSItem folderItem;
            folderItem.fsid = storage.newFSItemID();
            folderItem.name = "Folder " + std::to_string(f);
            folderItem.type = ContentIndexFSItem::Types::directory;
            storage.writeFSItem(folderItem);
            for (int n = 0; n < filesPerFolder; ++n) {
                ContentIndexFSItem item;
                item.fsid = storage.newFSItemID();
                item.parentID = folderItem.fsid;
                // Unique within a folder; a few names recur across folders.
                item.name = std::string(stems[n % 8]) + std::to_string((f * filesPerFolder + n) * 7919 % 900000) +
                            extensions[(n / 8) % 8];
                item.size = 4096;
                storage.writeFSItem(item);
                if (document < documentCount && n % 50 == 0) {
                    std::unordered_map<std::string, std::size_t> words;
                    for (int w = 0; w < wordsPerDocument; ++w)
                        words["w" + std::to_string(document * wordsPerDocument + w)] = 1;
                    storage.indexWords(item.fsid, words);
                    ++document;
                }
            }
        }
        // The rest of the 2,000,000 words, in documents of the last folder.
        while (document < documentCount) {
            std::unordered_map<std::string, std::size_t> words;
            for (int w = 0; w < wordsPerDocument; ++w)
                words["w" + std::to_string(document * wordsPerDocument + w)] = 1;
            storage.indexWords(std::uint32_t(document + 1), words);
            ++document;
        }
        storage.finishIndexing();
        storage.close();
    }
    std::filesystem::rename(building, file);
    return file;
}

// Pumps the main queue until `done`, timing each turn; answers the seconds it took.
double runUntil(RunLoop& loop, const std::function<bool()>& done, double& longestMs)
{
    const auto start = Steady::now();
    while (!done()) {
        const auto turn = Steady::now();
        if (loop.runOnce() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(Steady::now() - turn).count());
    }
    return std::chrono::duration<double>(Steady::now() - start).count();
}

void BM_CacheViewerOpensAndFilters(benchmark::State& state)
{
    const auto file = cacheFile();
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    for (auto _ : state) {
        auto cache = std::make_shared<ContentIndex>(
            std::make_shared<ContentIndexServices>(ContentIndexServices::real()), file,
            std::filesystem::temp_directory_path());
        cache->displayName = "Bench";
        auto viewer = CacheViewerModel::create([cache] { return ContentIndexManager::IndexList{cache}; });
        double longestMs = 0;
        auto idleWith = [&](std::size_t entries) {
            return !viewer->isLoading() && viewer->shownSection().entries().size() >= entries;
        };
        viewer->appeared();
        state.counters["namesFirstRowsS"] = runUntil(*loop, [&] { return idleWith(1); }, longestMs);
        state.counters["namesLongestTurnMs"] = longestMs;
        state.counters["names"] = double(viewer->shownSection().entries().size());
        // A filter's work raises the loading mark and lowers it when its answer is in.
        auto filterMs = [&](std::initializer_list<const char*> texts) {
            double slowest = 0;
            for (const char* text : texts) {
                viewer->commitSearchText(text);
                const auto start = Steady::now();
                runUntil(*loop, [&] { return viewer->isLoading(); }, longestMs);
                runUntil(*loop, [&] { return !viewer->isLoading(); }, longestMs);
                slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Steady::now() - start).count());
            }
            return slowest;
        };
        state.counters["namesFilterMs"] = filterMs({"img_12", "report-3", "notes 99"});
        viewer->commitSearchText("");
        viewer->setDisplayKind(CacheViewerDisplayKind::words);
        state.counters["wordsFirstRowsS"] = runUntil(*loop, [&] { return idleWith(1); }, longestMs);
        state.counters["words"] = double(viewer->shownSection().entries().size());
        state.counters["wordsFilterMs"] = filterMs({"w12", "w1999", "w5"});
        state.counters["longestMainTurnMs"] = longestMs;
    }
    MainQueue::unbind();
}
BENCHMARK(BM_CacheViewerOpensAndFilters)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

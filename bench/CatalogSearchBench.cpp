// The parallel catalog walk against `find -name` on the same generated tree and the same word.
#include "bench/PeerTiming.h"
#include "platform/fs/CatalogSearch.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tarnivo {
namespace {

// About 104,000 entries: three levels of 20 folders, each of the 8,000 leaves holding 12 files with
// realistic names.
class GeneratedTree {
public:
    // Each leaf folder gets 12 files, and one counter runs on through all of them, so every file
    // name in the tree carries its own number. The word is counter % 10 and the extension counter
    // % 5, which ties the two together: 5, 15 and 25 all give "alpha-release" with ".txt". Of the
    // 96,000 files, 9,600 therefore have "alpha" in their names.
    GeneratedTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        const char* words[] = {"report", "Holiday photos", "invoice", "notes", "draft", "alpha-release",
                               "budget 2024", "scan", "readme", "backup copy"};
        const char* extensions[] = {".txt", ".pdf", ".jpg", ".docx", ".md"};
        int counter = 0;
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                for (int c = 0; c < 20; ++c) {
                    auto folder = std::filesystem::path(root) / ("Project " + std::to_string(a)) /
                                  ("Folder " + std::to_string(b)) / ("Level " + std::to_string(c));
                    std::filesystem::create_directories(folder);
                    for (int f = 0; f < 12; ++f, ++counter)
                        std::ofstream(folder / (std::string(words[counter % 10]) + " " + std::to_string(counter) +
                                                extensions[counter % 5]));
                }
    }
    ~GeneratedTree() { std::filesystem::remove_all(root); }

    std::string root;
};

// The static is built on the first call, so the tree is made once however often the benchmark
// function is entered, and it is deleted when the program exits normally.
const GeneratedTree& tree()
{
    static GeneratedTree generated;
    return generated;
}

size_t catalogSearch(const std::string& root, const std::string& word)
{
    CatalogSearchCriteria criteria;
    criteria.partialName = word;
    CatalogSearch search(root, criteria);
    std::vector<CatalogMatch> batch;
    size_t count = 0;
    int result = EAGAIN;
    // EAGAIN means there is more to fetch, and only the first call passes start as true. Any other
    // result ends the loop, after that round's batch has been counted.
    for (bool start = true; result == EAGAIN; start = false) {
        result = search.search(start, batch);
        count += batch.size();
    }
    return count;
}

void BM_CatalogSearchVersusFind(benchmark::State& state)
{
    const std::string& root = tree().root;
    catalogSearch(root, "alpha"); // both start from a warm cache
    double findSeconds = bench::secondsOfProgram({"find", root, "-iname", "*alpha*"});
    double ourSeconds = 0;
    size_t matches = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        matches = catalogSearch(root, "alpha");
        ourSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["matches"] = double(matches);
    state.counters["findSeconds"] = findSeconds;
    // The loop summed our time over every iteration, so it is divided back to one search. With
    // find at 0.2 s and 10 searches in 0.5 s, the figure is 0.2 / 0.05 = 4, and above 1 ours is
    // the quicker.
    state.counters["findOverOurs"] = findSeconds / (ourSeconds / double(state.iterations()));
}
BENCHMARK(BM_CatalogSearchVersusFind)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnivo

#include "search/browse/LiveDirectory.h"

#include "bench/BigFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tarnivo;

// One folder of 100,000 empty files, made once for the run.
const std::string& bigFolder()
{
    static const std::string folder = bench::makeBigFolder(100000);
    return folder;
}

// What a window waits for on its main thread while the user types into a folder of 100,000
// entries: the listing, the localized order and the matches of the typed part.
void BM_LiveDirectoryTypedPartIn100000Entries(benchmark::State& state)
{
    const std::string folder = bigFolder();
    LiveDirectory live({[] { return std::vector<std::string>{"/"}; }});
    for (auto _ : state) {
        auto result = live.process(folder + "/entry 99", false);
        benchmark::DoNotOptimize(result);
        if (!result || result->displayItems.size() != 1111)
            state.SkipWithError("unexpected matches");
    }
}
BENCHMARK(BM_LiveDirectoryTypedPartIn100000Entries)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

#include "core/Crc64.h"

#include <benchmark/benchmark.h>

#include <string>

// Paths are checksummed once per search result; this shows the cost per typical path.
static void BM_Crc64Path(benchmark::State& state)
{
    const std::string path = "/home/user/Documents/Projects/tarnivo/reports/2024/annual report.pdf";
    for (auto _ : state)
        benchmark::DoNotOptimize(tarnivo::crc64(path));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(path.size()));
}
BENCHMARK(BM_Crc64Path);

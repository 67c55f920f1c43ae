/*
 * Times the inspector's hashing of a generated file and reports its throughput beside that of the
 * sha256sum program. The file is made and read before the timed loop, and the peer is timed after
 * it, so neither counts in the benchmark's time.
 */
#include "inspector/InspectorViewModel.h"

#include "PeerTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace tarnivo;

constexpr std::uint64_t fileBytes = 1ull << 30;

// A GiB of bytes that do not compress, in the page cache once sha256sum has read it.
std::string gibibyteFile()
{
    static const std::string path = [] {
        const auto file = (std::filesystem::temp_directory_path() / "tarnivo-digest-bench.bin").string();
        // A file from an earlier run is reused only at its exact size, so one cut short is written
        // again.
        if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != fileBytes) {
            std::ofstream out(file, std::ios::binary);
            std::mt19937_64 random(7);
            // 131,072 words of 8 bytes make a 1 MiB block, so 1,024 writes fill the file exactly;
            // a size that is no multiple of the block would overshoot and fail the check above on
            // every run.
            std::vector<std::uint64_t> block(1 << 17);
            for (std::uint64_t written = 0; written < fileBytes; written += block.size() * 8) {
                for (auto& word : block)
                    word = random();
                out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
            }
        }
        bench::secondsOfProgram({"sha256sum", file}); // warm
        return file;
    }();
    return path;
}

// The inspector's three digests of one file, read once, against sha256sum's one digest of it.
void BM_InspectorDigestsOfAGibibyte(benchmark::State& state)
{
    const auto file = gibibyteFile();
    const std::atomic<bool> stop{false};
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!InspectorViewModel::computeCommonHashes(file, stop))
            state.SkipWithError("digest failed");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double peer = bench::secondsOfProgram({"sha256sum", file});
    const double megabytes = static_cast<double>(fileBytes) / 1e6;
    state.counters["MBps"] = megabytes / seconds;
    state.counters["sha256sumMBps"] = peer > 0 ? megabytes / peer : 0;
    // Above 1 means the inspector was faster: 2 s for sha256sum and 4 s here give 0.5.
    state.counters["ratio"] = peer > 0 ? peer / seconds : 0;
}
BENCHMARK(BM_InspectorDigestsOfAGibibyte)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

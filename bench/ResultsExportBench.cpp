/*
 * Times writing 100,000 search-result rows to a file, with one run per format, and reports heap
 * growth and file size beside the time. The rows are built on first use and shared by both runs,
 * outside the timed loop. One untimed export runs first, and the heap is measured after it, so
 * growth covers the timed exports alone.
 */
#include "protocol/SearchResult.h"
#include "results/ResultsExporter.h"
#include "results/UINode.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tarnivo;

// 100,000 rows with names that need quoting now and then, as a search hands them to a window.
const std::vector<UINode::Ptr>& hundredThousandRows()
{
    static const std::vector<UINode::Ptr> rows = [] {
        std::vector<UINode::Ptr> made;
        made.reserve(100'000);
        for (int i = 0; i < 100'000; ++i) {
            SearchResult r;
            // Each path holds a comma, and each tenth name has double quotes as well: i = 10 ends
            // in project 10/file, 10"quoted".pdf, while i = 11 ends in project 11/file, 11.txt.
            r.path = "/home/user/Documents/project " + std::to_string(i % 97) + "/file, " + std::to_string(i) +
                     (i % 10 ? ".txt" : "\"quoted\".pdf");
            r.size = static_cast<std::uint64_t>(i) * 1'337;
            r.modDate = 1'700'000'000 + i;
            r.creationDate = 1'600'000'000 + i;
            made.push_back(std::make_shared<UINode>(r, EnvironmentWindow{}));
        }
        return made;
    }();
    return rows;
}

// Heap bytes in use, so a second export shows whether it kept anything.
double heapMB()
{
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks, so the sum
    // needs both.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void BM_ExportHundredThousandRows(benchmark::State& state)
{
    const auto format = static_cast<ResultsExporter::Format>(state.range(0));
    const auto& rows = hundredThousandRows();
    const auto output = (std::filesystem::temp_directory_path() / "tarnivo-export-bench.txt").string();
    ResultsExporter::exportResults(format, rows, output); // warm: formatter, page cache
    const double before = heapMB();
    for (auto _ : state)
        if (ResultsExporter::exportResults(format, rows, output))
            state.SkipWithError("export failed");
    state.counters["heapGrowthMB"] = heapMB() - before;
    // The size has to be read before the file is removed on the next line.
    state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(output)) / (1024.0 * 1024.0);
    std::filesystem::remove(output);
}
BENCHMARK(BM_ExportHundredThousandRows)->Arg(0)->Arg(1)->ArgNames({"csv=1"})->Unit(benchmark::kMillisecond);

} // namespace

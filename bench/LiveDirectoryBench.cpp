#include "search/browse/LiveDirectory.h"

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace tarnivo;

// One folder of 100,000 empty files, made once for the run and removed at exit.
const std::string& bigFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        for (int i = 0; i < 100000; ++i) {
            const std::string name = pattern + "/entry " + std::to_string(i) + (i % 7 ? ".txt" : ".pdf");
            const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd >= 0)
                close(fd);
        }
        std::atexit([] { std::filesystem::remove_all(bigFolder()); });
        return pattern;
    }();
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

/*
 * Measures how many photos per second the image classifier handles, first from one thread and then
 * from a thread per core. Both passes share one classifier and one list of paths. The rates go out
 * as counters, because the benchmark's own time covers the two passes together.
 */
#include "bench/BenchPhotos.h"
#include "core/DefaultsStore.h"
#include "query/ImageVisionCommand.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace tarnivo;

// The built-in detectors over 1,000 photos on the recognition pool: one picture at a time, as one
// search's verdicts ask, and with every core asking at once.
void BM_ImageRecognitionOfThousandPhotos(benchmark::State& state)
{
    // Must come before the QGuiApplication, which picks its platform plugin on construction; the
    // final 0 keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const auto paths = bench::photos();
    DefaultsStore store("");
    const auto classifier = ImageVisionCommand::classifier(store);
    if (!classifier) {
        state.SkipWithError("no classifier loads");
        return;
    }
    double oneAtATime = 0, together = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const auto& path : paths)
            (void)ImageVisionCommand::searchWordsForFile(*classifier, path);
        oneAtATime = paths.size() / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        start = std::chrono::steady_clock::now();
        std::atomic<std::size_t> next = 0;
        std::vector<std::thread> askers;
        // hardware_concurrency() may return 0, hence the floor of one thread.
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            askers.emplace_back([&] {
                // The shared counter hands each index to exactly one thread, so a slow photo
                // delays only its own thread; each thread stops at its first index past the end.
                for (std::size_t i; (i = next++) < paths.size();)
                    (void)ImageVisionCommand::searchWordsForFile(*classifier, paths[i]);
            });
        for (auto& asker : askers)
            asker.join();
        together = paths.size() / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["imagesPerSecond"] = oneAtATime;
    state.counters["imagesPerSecondAllCores"] = together;
}
BENCHMARK(BM_ImageRecognitionOfThousandPhotos)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

/*
 * Times how long thumbnails for a list of photos take with an empty disk cache and then with the
 * one just filled. Requests go to a ThumbnailLoader over a DesktopThumbnailGenerator, and a
 * RunLoop bound as the main queue runs until as many answers as paths have been counted.
 */
#include "bench/BenchPhotos.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "inspector/ThumbnailLoader.h"
#include "inspector/ui/DesktopThumbnailGenerator.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace tarnivo;

// Thumbnails of 1,000 photos at 128 points, scale 2, requested as a grid reports them: cold (made
// and written to a fresh shared cache) and warm (read back from that cache by a new loader).
void BM_ThumbnailsOfThousandPhotos(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto cache = std::filesystem::temp_directory_path() / "tarnivo-bench-thumbnail-cache";
    // Replaces a value already set, unlike the platform above, so that the cache in use is the
    // folder emptied below.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const auto paths = bench::photos();
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    double coldSeconds = 0, warmSeconds = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(cache);
        // The first pass meets the emptied cache, the second what the first left there.
        for (double* seconds : {&coldSeconds, &warmSeconds}) {
            auto loader = ThumbnailLoader::make(std::make_shared<DesktopThumbnailGenerator>());
            std::size_t answered = 0;
            const auto start = std::chrono::steady_clock::now();
            // Either callback counts as an answer, so the wait below ends whichever of the two a
            // photo gets.
            for (const auto& path : paths)
                loader->load(path, 0, 128, 2, [&](const ImageRef&) { ++answered; }, [&] { ++answered; });
            loop->runUntil([&] { return answered == paths.size(); });
            *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    MainQueue::unbind();
    state.counters["coldSeconds"] = coldSeconds;
    state.counters["warmSeconds"] = warmSeconds;
}
BENCHMARK(BM_ThumbnailsOfThousandPhotos)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

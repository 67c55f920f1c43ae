// Eight threads loop long extractions through one client of the real service while a ninth asks
// for a short one: how long the short call takes to return, against its time alone.
#include "bench/ExtractionDocuments.h"
#include "content/client/ScrivletXPC.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnivo {
namespace {

// Measures whether a short extraction is held up by long ones when many threads share one client.
// Both documents are first timed with nothing else running, then eight threads repeat the long one
// while another thread makes ten timed short calls. The main thread meanwhile keeps the main queue
// running until the short caller raises the shared stop flag, which also ends the long loops. Only
// after all threads are joined are the times sorted and reported.
void BM_ExtractionConvoy(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnivo-convoybench-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    {
        // The inner block destroys the client while the main queue is still bound; the queue is
        // drained and unbound only afterwards.
        ScrivletXPC client;
        client.startup();
        const auto shortFile = root / "short.rtf", longFile = root / "long.rtf";
        bench::writeRTF(shortFile, 1);
        // A long job is a document the service takes about 20 ms to read.
        const int paragraphs = bench::writeRTFTaking(client, longFile, 0.020);
        std::vector<double> alone;
        for (int i = 0; i < 5; ++i)
            alone.push_back(bench::secondsOfExtraction(client, shortFile));
        const double longSeconds = bench::secondsOfExtraction(client, longFile);

        for (auto _ : state) {
            constexpr int loopers = 8;
            std::atomic<bool> stop = false;
            std::atomic<int> longCalls = 0;
            std::vector<std::thread> threads;
            for (int i = 0; i < loopers; ++i)
                threads.emplace_back([&] {
                    // The flag is read between calls, so each thread finishes the long call it has
                    // begun before it ends.
                    while (!stop) {
                        client.scrivlet(longFile, false, Scrivlet::noLimit, false);
                        ++longCalls;
                    }
                });
            // Filled by the short caller alone and read after its join, so it needs no lock.
            std::vector<double> returned;
            std::thread shortCaller([&] {
                // Waits until 16 long calls have finished in all, not two for each thread, so that
                // the timing starts with the load already running.
                while (longCalls < loopers * 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                for (int i = 0; i < 10; ++i) {
                    returned.push_back(bench::secondsOfExtraction(client, shortFile));
                    std::this_thread::sleep_for(std::chrono::milliseconds(7));
                }
                stop = true;
            });
            loop->runUntil([&] { return stop.load(); }, std::chrono::minutes(10));
            shortCaller.join();
            // These threads use the client, the flag and the counter by reference, so they must
            // end before any of those goes out of scope.
            for (auto& thread : threads)
                thread.join();
            loop->runUntilIdle();

            std::sort(alone.begin(), alone.end());
            std::sort(returned.begin(), returned.end());
            const double shortAlone = alone[alone.size() / 2];
            std::printf("long job alone: %.1f ms (%d paragraphs of RTF); short job alone: %.1f ms\n",
                        longSeconds * 1e3, paragraphs, shortAlone * 1e3);
            std::printf("short job beside %d looping long jobs returned after %.1f-%.1f ms (median %.1f)\n",
                        loopers, returned.front() * 1e3, returned.back() * 1e3, returned[returned.size() / 2] * 1e3);
            // With a long job of 20 ms, a short call returning after 30 ms gives 1.5; one that had
            // to wait for eight such jobs in turn would take over 160 ms and give more than 8.
            std::printf("  median short call / long job alone = %.2f (a convoy waits for every queued job: >> 1)\n",
                        returned[returned.size() / 2] / longSeconds);
            state.counters["shortReturnedMedianMs"] = returned[returned.size() / 2] * 1e3;
            state.counters["shortReturnedMaxMs"] = returned.back() * 1e3;
            state.counters["longAloneMs"] = longSeconds * 1e3;
        }
    }
    loop->runUntilIdle();
    MainQueue::unbind();
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ExtractionConvoy)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarnivo

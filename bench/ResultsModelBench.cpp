#include "core/MainQueue.h"
#include "protocol/SearchResult.h"
#include "results/UINode.h"
#include "results/UINodeModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <malloc.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace tarnivo;
using Steady = std::chrono::steady_clock;

// A main queue run by the benchmark's thread that times every task it runs.
class TimedMainQueue final : public MainQueueBackend {
  public:
    void post(std::function<void()> work) override
    {
        std::lock_guard lock(mutex);
        due.push_back(std::move(work));
        arrived.notify_all();
    }
    void postAfter(Clock::Duration delay, std::function<void()> work) override
    {
        std::lock_guard lock(mutex);
        later.emplace(Steady::now() + delay, std::move(work));
        arrived.notify_all();
    }
    bool isMainThread() const override { return std::this_thread::get_id() == owner; }

    // Runs tasks one at a time until `done` holds.
    void runUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex);
                arrived.wait_for(lock, std::chrono::milliseconds(1), [&] { return !due.empty(); });
                while (!later.empty() && later.begin()->first <= Steady::now()) {
                    due.push_back(std::move(later.begin()->second));
                    later.erase(later.begin());
                }
                if (due.empty())
                    continue;
                work = std::move(due.front());
                due.pop_front();
            }
            timed(work);
        }
    }
    // Runs `work` as one main-thread task and keeps its length.
    void timed(const std::function<void()>& work)
    {
        const auto start = Steady::now();
        work();
        longest = std::max(longest, Steady::now() - start);
    }

    Steady::duration longest{};

  private:
    std::thread::id owner = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> due;
    std::multimap<Steady::time_point, std::function<void()>> later;
};

struct CountingView final : UINodeModelDelegate {
    std::size_t published = 0;
    std::size_t shown = 0;
    std::weak_ptr<UINodeModel> model;
    void displayChanged(const DisplayChange&) override
    {
        ++published;
        shown = model.lock()->displayItems().size();
    }
    void reloadNode(const UINode::Ptr&) override {}
};

// Results shaped like a home folder: many small folders, about one folder among twenty entries.
std::vector<SearchResult> homeShapedResults(std::size_t count)
{
    static const char* extensions[] = {"txt", "pdf", "jpg", "png", "md", "cpp", "h", "docx", "mp3", "zip"};
    std::vector<SearchResult> results;
    results.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t folder = i / 20;
        SearchResult r;
        r.path = "/home/user/area" + std::to_string(folder % 37) + "/project" + std::to_string(folder % 211) +
                 "/folder" + std::to_string(folder);
        r.isDirectory = i % 20 == 0;
        if (!r.isDirectory)
            r.path += "/Report " + std::to_string(i) + "." + extensions[i % 10];
        r.size = (i * 7919) % 5'000'000;
        r.modDate = 1'600'000'000 + static_cast<std::int64_t>(i % 86400) * 1000;
        results.push_back(std::move(r));
    }
    return results;
}

// 100,000 results in batches of `batch` (the window's flushes of a fast search) become rows on the main
// thread, are merged, sorted and published; one batch is followed at once by a stop that waits for the
// running merge. Reports the longest main-thread task and the total time.
void BM_ResultsToSortedRows(benchmark::State& state)
{
    const auto batch = static_cast<std::size_t>(state.range(0));
    const std::vector<SearchResult> results = homeShapedResults(100'000);
    double longestMs = 0, totalMs = 0;
    for (auto _ : state) {
        auto queue = std::make_shared<TimedMainQueue>();
        MainQueue::bind(queue);
        auto model = UINodeModel::create({nullptr, [] { return false; }});
        auto view = std::make_shared<CountingView>();
        view->model = model;
        model->addDelegate(view);

        const auto start = Steady::now();
        std::size_t batches = 0;
        for (std::size_t from = 0; from < results.size(); from += batch) {
            const std::size_t to = std::min(results.size(), from + batch);
            queue->timed([&] {
                std::vector<UINode::Ptr> rows;
                rows.reserve(to - from);
                for (std::size_t i = from; i < to; ++i)
                    rows.push_back(std::make_shared<UINode>(results[i], EnvironmentWindow{}));
                model->addMoreNodes(std::move(rows));
            });
            ++batches;
            if (batches == 40) {
                // A stop while that merge runs; the rows it queued stay out, the next batch goes on.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                queue->timed([&] { model->stop(); });
                queue->runUntil([&] { return true; });
                continue;
            }
            queue->runUntil([&] { return view->published >= batches - (batches > 40 ? 1 : 0); });
        }
        // The last publication holds every row, or all but the stopped batch's when its merge was dropped.
        queue->runUntil([&] {
            return view->shown == results.size() ||
                   (view->shown == results.size() - batch && view->published == batches - 1);
        });
        totalMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        longestMs = std::chrono::duration<double, std::milli>(queue->longest).count();
        state.counters["longest_main_task_ms"] = longestMs;
        state.counters["total_ms"] = totalMs;
        state.counters["rows_shown"] = static_cast<double>(view->shown);
        // The model goes on the main thread once its queues let go of it; that happens here, not in
        // the next run's tasks.
        std::weak_ptr<UINodeModel> released = model;
        model.reset();
        queue->runUntil([&] { return released.expired(); });
        MainQueue::unbind();
    }
    std::printf("results to sorted rows, batches of %zu: longest main-thread task %.1f ms (goal < 50), total %.0f ms\n",
                batch, longestMs, totalMs);
}
BENCHMARK(BM_ResultsToSortedRows)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

namespace {

using namespace tarnivo;

// The heap in use, mapped blocks included. With one malloc arena (set at the benchmark's start, so run
// it alone: a thread made before keeps an arena of its own) that is every thread's.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// What the rows of 100,000 home-shaped results hold once shown, with everything the model keeps for
// them (node set, sort keys, display list): heap in use after, less before, per row. The results move
// in as a window's flushes move them; their own list is counted out. Run alone.
void BM_MemoryPerRow(benchmark::State& state)
{
    constexpr std::size_t batch = 5'000;
    mallopt(M_ARENA_MAX, 1);
    double bytesPerRow = 0, pathBytes = 0;
    for (auto _ : state) {
        std::vector<SearchResult> results = homeShapedResults(100'000);
        const std::size_t rows = results.size();
        pathBytes = 0;
        for (const auto& r : results)
            pathBytes += double(r.path.size());
        pathBytes /= double(rows);
        auto queue = std::make_shared<TimedMainQueue>();
        MainQueue::bind(queue);
        auto model = UINodeModel::create({nullptr, [] { return false; }});
        auto view = std::make_shared<CountingView>();
        view->model = model;
        model->addDelegate(view);
        const double before = heapInUse() - double(results.capacity() * sizeof(SearchResult));
        for (std::size_t from = 0; from < rows; from += batch) {
            const auto first = results.begin() + std::ptrdiff_t(from);
            const auto last = results.begin() + std::ptrdiff_t(std::min(rows, from + batch));
            queue->timed([&] {
                SearchResultBatches batches;
                batches.emplace_back(std::make_move_iterator(first), std::make_move_iterator(last));
                model->addMoreResults(std::move(batches), {});
            });
        }
        queue->runUntil([&] { return view->shown == rows; });
        // The lists the views let go of are released on the model's queue: that happens before the count.
        queue->timed([&] { model->stop(); });
        results = {};
        bytesPerRow = (heapInUse() - before) / double(rows);
        state.counters["bytes_per_row"] = bytesPerRow;
        std::weak_ptr<UINodeModel> released = model;
        model.reset();
        queue->runUntil([&] { return released.expired(); });
        MainQueue::unbind();
    }
    std::printf("100,000 shown rows: %.0f bytes of heap per row, their paths %.0f bytes long on average\n",
                bytesPerRow, pathBytes);
}
BENCHMARK(BM_MemoryPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

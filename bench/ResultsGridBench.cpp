/*
 * Measures the results grid at 100,000 items on three levels: computing the layout, asking it
 * which items a viewport shows, and scrolling a real view with painting. The first two use the
 * layout alone and need no application. The third builds rows, an item model, a selection and a
 * view under its own QApplication, and times each scroll step itself.
 */
#include "core/DefaultsStore.h"
#include "protocol/SearchResult.h"
#include "results/ResultsCollectionLayout.h"
#include "results/ui/ResultsCollectionView.h"
#include "results/ui/ResultsItemModel.h"

#include <QApplication>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace tarnivo;

// A reload or resize lays out every item once; a scroll step only asks which items a viewport shows.
void BM_GridLayoutHundredThousand(benchmark::State& state)
{
    DefaultsStore defaults("");
    ResultsCollectionLayout layout(defaults);
    for (auto _ : state)
        layout.prepare(100'000, 1200, 800);
    benchmark::DoNotOptimize(layout.contentHeight());
}
BENCHMARK(BM_GridLayoutHundredThousand)->Unit(benchmark::kMillisecond);

void BM_GridScrollStepHundredThousand(benchmark::State& state)
{
    DefaultsStore defaults("");
    ResultsCollectionLayout layout(defaults);
    // Prepared once ahead of the loop, so the timing covers only the lookups.
    layout.prepare(100'000, 1200, 800);
    double y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(layout.itemsIn({0, y, 1200, 800}));
        // Moves 40 units down per step and starts again at the top once the next step would pass
        // the content's end, so lookups are spread over the whole height.
        y = y + 40 > layout.contentHeight() ? 0 : y + 40;
    }
}
BENCHMARK(BM_GridScrollStepHundredThousand)->Unit(benchmark::kMicrosecond);

// 100,000 rows in the grid, scrolled from top to bottom half a viewport a step, each step painted
// at once: the longest step is what one main-thread turn costs while the user scrolls.
void BM_GridScrollPaintHundredThousand(benchmark::State& state)
{
    // Must be set before the QApplication is made, which picks its platform then. The last
    // argument, 0, leaves a platform already set in the environment in force.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    std::vector<UINode::Ptr> rows;
    rows.reserve(100'000);
    for (std::size_t i = 0; i < 100'000; ++i) {
        SearchResult r;
        // Folders hold 500 pictures each: i = 1250 gives holiday 2/IMG_1250.jpg.
        r.path = "/home/user/Pictures/holiday " + std::to_string(i / 500) + "/IMG_" + std::to_string(i) + ".jpg";
        r.size = 2'000'000 + i;
        r.modDate = 1'700'000'000 + static_cast<std::int64_t>(i) * 60;
        rows.push_back(std::make_shared<UINode>(r, EnvironmentWindow{}));
    }
    DefaultsStore defaults("");
    ResultsItemModel items(defaults);
    DisplayChange change;
    change.rows = std::make_shared<const std::vector<UINode::Ptr>>(std::move(rows));
    change.reset = true;
    items.apply(change);
    QItemSelectionModel selection(&items);
    ResultsCollectionModel model(defaults);
    ResultsCollectionView view(model, items, selection);
    view.resize(1200, 800);
    view.show();
    view.relayout();
    double longestMs = 0;
    int steps = 0;
    for (auto _ : state) {
        auto* bar = view.verticalScrollBar();
        // A step of 400 is half the view's height of 800. The maximum is read again at each step,
        // so a range that changes during the scroll is followed.
        for (int y = 0; y <= bar->maximum(); y += 400, ++steps) {
            const auto start = std::chrono::steady_clock::now();
            bar->setValue(y);
            benchmark::DoNotOptimize(view.viewport()->grab()); // paints now
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - start).count());
        }
    }
    state.counters["steps"] = steps;
    state.counters["longestStepMs"] = longestMs;
}
// One iteration already walks the whole grid.
BENCHMARK(BM_GridScrollPaintHundredThousand)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

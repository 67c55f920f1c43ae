#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "protocol/SearchResult.h"
#include "results/UINode.h"
#include "results/UINodeModel.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "results/ui/ResultsOutlineViewVC.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace tarnivo;
using Steady = std::chrono::steady_clock;

// An application that times every event it hands out: each is one main-thread task.
class TimedApplication final : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const auto start = Steady::now();
        const bool handled = QApplication::notify(receiver, event);
        longest = std::max(longest, Steady::now() - start);
        return handled;
    }
    Steady::duration longest{};
};

// 100,000 rows shown in the list with every hundredth selected, then re-sorted three times: each
// re-sort reloads the list and carries the selection. Reports the longest main-thread task.
void BM_ListReloadsWithSelection(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    TimedApplication app(argc, argv);
    MainQueue::bind(std::make_shared<QtMainQueue>());

    std::vector<UINode::Ptr> rows;
    rows.reserve(100'000);
    for (std::size_t i = 0; i < 100'000; ++i) {
        SearchResult r;
        r.path = "/home/user/area" + std::to_string(i % 37) + "/folder" + std::to_string(i / 20) + "/Report " +
                 std::to_string(i) + ".txt";
        r.size = (i * 7919) % 5'000'000;
        rows.push_back(std::make_shared<UINode>(r, EnvironmentWindow{}));
    }
    auto defaults = std::make_unique<DefaultsStore>("");
    Preferences::startup(std::nullopt, *defaults);
    double longestMs = 0, reloadMs = 0;
    for (auto _ : state) {
        auto model = UINodeModel::create({defaults.get(), [] { return false; }});
        QWidget window;
        window.resize(900, 600);
        ResultsOutlineViewVC list(&window, *defaults);
        list.resultsOutlineView()->setGeometry(0, 0, 900, 600);
        list.setModel(model);
        window.show();
        const auto runUntil = [&](const std::function<bool()>& done) {
            while (!done())
                QApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        bool shown = false;
        model->showResults(rows, [&] { shown = true; });
        runUntil([&] { return shown; });
        QItemSelection selection;
        for (int row = 0; row < 100'000; row += 100)
            selection.select(list.itemModel().index(row, 0), list.itemModel().index(row, int(Column::rank)));
        list.resultsOutlineView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

        app.longest = {};
        const auto start = Steady::now();
        const Column columns[] = {Column::size, Column::name, Column::size};
        int reloads = 0;
        QObject::connect(&list.itemModel(), &QAbstractItemModel::modelReset, [&] { ++reloads; });
        for (const Column column : columns) {
            const int before = reloads;
            model->setCurrentColumn(column);
            runUntil([&] { return reloads > before; });
        }
        QApplication::processEvents();
        reloadMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        longestMs = std::chrono::duration<double, std::milli>(app.longest).count();
        state.counters["longest_main_task_ms"] = longestMs;
        state.counters["selected_after"] = double(list.allSelectedNodes().size());
        model->stop();
    }
    MainQueue::unbind();
    std::printf("list of 100,000 rows, 1,000 selected, three re-sorts: longest main-thread task %.1f ms (goal < 50), "
                "total %.0f ms\n",
                longestMs, reloadMs);
}
BENCHMARK(BM_ListReloadsWithSelection)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

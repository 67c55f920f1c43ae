/*
 * Drives a shown results list of up to 150,000 rows through the Qt event loop and reports the
 * longest main-thread task, under three loads: re-sorting with a large selection, a steady stream
 * of small flushes while keys are typed, and a few large flushes. In each, the model takes the
 * rows and the list's item model follows it, so the code runs the event loop until the list has
 * caught up. The longest-task figures are cleared after the window is shown and before the
 * measured work starts.
 */
#include "bench/TimedApplication.h"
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
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

using namespace tarnivo;
using bench::Steady;
using bench::TimedApplication;

// 100,000 rows shown in the list with every hundredth selected, then re-sorted three times: each
// re-sort moves the list's rows and carries the selection. Reports the longest main-thread task.
void BM_ListReloadsWithSelection(benchmark::State& state)
{
    bench::TimedRun run;
    auto& app = run.app;

    std::vector<UINode::Ptr> rows;
    rows.reserve(100'000);
    for (std::size_t i = 0; i < 100'000; ++i) {
        SearchResult r;
        r.path = "/home/user/area" + std::to_string(i % 37) + "/folder" + std::to_string(i / 20) + "/Report " +
                 std::to_string(i) + ".txt";
        // Multiplying by 7919 scatters the sizes, and no two are equal for these 100,000 rows, so
        // sorting by size gives an order unlike the one by name. For example, i = 1000 gives
        // 7,919,000 modulo 5,000,000, which is 2,919,000.
        r.size = (i * 7919) % 5'000'000;
        rows.push_back(std::make_shared<UINode>(r, EnvironmentWindow{}));
    }
    // Made outside the loop because the model keeps a plain pointer to it; it has to outlive each
    // model and list made below.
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
        // Keeps handling events, in slices of up to 5 ms, until the condition holds. The condition
        // must be one that work run by the event loop makes true, since there is no time limit.
        const auto runUntil = [&](const std::function<bool()>& done) {
            while (!done())
                QApplication::processEvents(QEventLoop::AllEvents, 5);
        };
        bool shown = false;
        model->showResults(rows, [&] { shown = true; });
        runUntil([&] { return shown; });
        // Builds one selection of 1,000 single-row ranges, each from the first column to rank, and
        // applies it in one call, so the selection changes once and not a thousand times.
        QItemSelection selection;
        for (int row = 0; row < 100'000; row += 100)
            selection.select(list.itemModel().index(row, 0), list.itemModel().index(row, int(Column::rank)));
        list.resultsOutlineView()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

        // Cleared here so that the first display of the rows and the making of the selection stay
        // out of the figure.
        app.longest = {};
        const auto start = Steady::now();
        // Neighbouring columns differ, so each step asks for a new order; repeating a column could
        // leave the wait below without a signal to end it.
        const Column columns[] = {Column::size, Column::name, Column::size};
        int reloads = 0;
        // A re-sort reaches the list as a new order of its rows (a reload, before the list took changes).
        QObject::connect(&list.itemModel(), &QAbstractItemModel::modelReset, [&] { ++reloads; });
        QObject::connect(&list.itemModel(), &QAbstractItemModel::layoutChanged, [&] { ++reloads; });
        for (const Column column : columns) {
            // The count is taken before the column is set, so a signal that came during the call
            // itself would still end the wait.
            const int before = reloads;
            model->setCurrentColumn(column);
            runUntil([&] { return reloads > before; });
        }
        // Lets work still queued after the last re-sort run, so it counts in both the longest task
        // and the total.
        QApplication::processEvents();
        reloadMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        longestMs = std::chrono::duration<double, std::milli>(app.longest).count();
        state.counters["longest_main_task_ms"] = longestMs;
        // Shows whether the selection survived the three re-sorts: 1,000 rows were selected, so
        // 1,000 is the expected value.
        state.counters["selected_after"] = double(list.allSelectedNodes().size());
        model->stop();
    }
    std::printf("list of 100,000 rows, 1,000 selected, three re-sorts: longest main-thread task %.1f ms (goal < 50), "
                "total %.0f ms\n",
                longestMs, reloadMs);
}
BENCHMARK(BM_ListReloadsWithSelection)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

namespace {

using namespace tarnivo;

// 150,000 results stream into a shown list, sorted by name, in the window's flushes of 1,000 rows
// (rows made on the main thread, as a window makes them); meanwhile a key is typed into a field beside
// the list every 20 ms. Reports the longest main-thread task and the longest wait of a key for its echo.
void BM_ListDuringStream(benchmark::State& state)
{
    bench::TimedRun run;
    auto& app = run.app;
    // The total must be a multiple of the batch: the feeding timer stops adding only when the
    // count fed equals the total exactly, after 150 flushes.
    constexpr std::size_t total = 150'000, batch = 1'000;
    std::vector<SearchResult> results(total);
    for (std::size_t i = 0; i < total; ++i) {
        // Names in no order, so every flush lands all over the list.
        const std::size_t scrambled = (i * 7919) % total;
        results[i].path = "/home/user/area" + std::to_string(i % 37) + "/Report " + std::to_string(scrambled) + ".txt";
        results[i].size = (i * 7919) % 5'000'000;
    }
    auto defaults = std::make_unique<DefaultsStore>("");
    Preferences::startup(std::nullopt, *defaults);
    double longestMs = 0, longestProcessorMs = 0, echoMs = 0, totalMs = 0;
    for (auto _ : state) {
        auto model = UINodeModel::create({defaults.get(), [] { return false; }});
        QWidget window;
        window.resize(900, 640);
        ResultsOutlineViewVC list(&window, *defaults);
        list.resultsOutlineView()->setGeometry(0, 40, 900, 600);
        list.setModel(model);
        QLineEdit field(&window);
        field.setGeometry(0, 0, 900, 40);
        window.show();
        field.setFocus();

        Steady::duration longestEcho{};
        // Holds the time of the one key under way, and is empty when no key waits. The typing
        // timer sets it and the field's textChanged clears it.
        std::optional<Steady::time_point> keyTyped;
        QObject::connect(&field, &QLineEdit::textChanged, [&] {
            if (keyTyped)
                longestEcho = std::max(longestEcho, Steady::now() - *keyTyped);
            keyTyped.reset();
        });
        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, [&] {
            // Only one key is under way at a time. Ticks that come while it waits are dropped, so
            // a long stall is measured from its first key and its start time is not overwritten.
            if (keyTyped)
                return; // the last key has not been echoed yet
            keyTyped = Steady::now();
            // The key is posted, not sent, so it waits in the event queue behind the list's work
            // as a real key would; that wait is what the echo time measures.
            QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        });
        std::size_t fed = 0;
        QTimer feeding;
        QObject::connect(&feeding, &QTimer::timeout, [&] {
            if (fed == total)
                return;
            std::vector<UINode::Ptr> rows;
            rows.reserve(batch);
            // The rows are made inside the timer's handler, so their cost is part of the
            // main-thread task being measured.
            for (std::size_t i = fed; i < fed + batch; ++i)
                rows.push_back(std::make_shared<UINode>(results[i], EnvironmentWindow{}));
            fed += batch;
            model->addMoreNodes(std::move(rows));
        });
        app.longest = {};
        app.longestProcessor = {};
        const auto start = Steady::now();
        typing.start(20);
        // At one flush per 5 ms, the 150 flushes alone take about 750 ms, so the total time
        // reported has that pacing as its floor.
        feeding.start(5);
        // Both counts are checked because the model can hold all the rows before the list's item
        // model has taken them over.
        while (model->displayItems().size() < total || list.itemModel().rowCount() < int(total))
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        totalMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
        typing.stop();
        feeding.stop();
        // With both timers stopped, this handles what is still queued, such as a last key, before
        // the figures are read. The total was taken earlier and leaves this out.
        QApplication::processEvents();
        longestMs = std::chrono::duration<double, std::milli>(app.longest).count();
        longestProcessorMs = std::chrono::duration<double, std::milli>(app.longestProcessor).count();
        echoMs = std::chrono::duration<double, std::milli>(longestEcho).count();
        state.counters["longest_main_task_ms"] = longestMs;
        state.counters["longest_main_task_processor_ms"] = longestProcessorMs;
        state.counters["longest_key_echo_ms"] = echoMs;
        model->stop();
    }
    std::printf("150,000 results streaming into the list in flushes of 1,000: longest main-thread task %.1f ms "
                "(%.1f ms of processor time; goal <= 16), longest key echo %.1f ms, all shown after %.0f ms\n",
                longestMs, longestProcessorMs, echoMs, totalMs);
}
BENCHMARK(BM_ListDuringStream)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

namespace {

using namespace tarnivo;

// A search's flushes as the real program hands them over on a large tree, the last the largest: 52,000
// results with deep paths in no order go to a shown list sorted by name in flushes of 2,000, 10,000 and
// 40,000, the rows made by the model as a window's search makes them. Reports the longest main-thread
// task, the final flush's included.
void BM_ListTakesLargeFlushes(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    TimedApplication app(argc, argv);
    // Bound once the application exists and unbound after the loop, while the application is still
    // alive.
    MainQueue::bind(std::make_shared<QtMainQueue>());
    const std::size_t flushes[] = {2'000, 10'000, 40'000};
    auto defaults = std::make_unique<DefaultsStore>("");
    Preferences::startup(std::nullopt, *defaults);
    double longestMs = 0, longestProcessorMs = 0;
    for (auto _ : state) {
        auto model = UINodeModel::create({defaults.get(), [] { return false; }});
        QWidget window;
        window.resize(900, 640);
        ResultsOutlineViewVC list(&window, *defaults);
        list.resultsOutlineView()->setGeometry(0, 0, 900, 640);
        list.setModel(model);
        window.show();
        // Handles the window's first events before the figures are cleared, so showing an empty
        // list does not count.
        QApplication::processEvents();
        app.longest = {};
        app.longestProcessor = {};
        std::size_t made = 0;
        for (const std::size_t count : flushes) {
            std::vector<SearchResult> results(count);
            for (auto& result : results) {
                // The counter runs on across the three flushes, and 7919 shares no factor with
                // 52,000, so no path repeats. The eighth result has 7 * 7919 = 55,433, less 52,000
                // = 3433, and becomes area29/module100/src/lib/part3/alpha_report3433.txt.
                const std::size_t scrambled = (made++ * 7919) % 52'000;
                result.path = "/home/user/projects/area" + std::to_string(scrambled % 37) + "/module" +
                              std::to_string(scrambled % 101) + "/src/lib/part" + std::to_string(scrambled % 7) +
                              "/alpha_report" + std::to_string(scrambled) + ".txt";
            }
            SearchResultBatches batches;
            batches.push_back(std::move(results));
            model->addMoreResults(std::move(batches), EnvironmentWindow{});
            // Each flush is shown in full before the next is handed over, at 2,000, 12,000 and
            // 52,000 rows, so the last one merges 40,000 rows into a list of 12,000.
            while (list.itemModel().rowCount() < int(made))
                QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QApplication::processEvents();
        longestMs = std::chrono::duration<double, std::milli>(app.longest).count();
        longestProcessorMs = std::chrono::duration<double, std::milli>(app.longestProcessor).count();
        state.counters["longest_main_task_ms"] = longestMs;
        state.counters["longest_main_task_processor_ms"] = longestProcessorMs;
        model->stop();
    }
    MainQueue::unbind();
    std::printf("52,000 results in flushes of 2,000, 10,000 and 40,000 into a shown list: longest main-thread task "
                "%.1f ms (%.1f ms of processor time; goal <= 16)\n",
                longestMs, longestProcessorMs);
}
BENCHMARK(BM_ListTakesLargeFlushes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

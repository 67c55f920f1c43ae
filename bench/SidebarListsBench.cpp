/*
 * Measures how long the main thread is held while menus and a sidebar are filled from long stored
 * lists. The generated lists are written to a DefaultsStore first, then the controllers, the model
 * and the view are built on that store. Each step is posted to the main queue and pumped through
 * the TimedApplication, whose notify() records the longest event. The section list is also timed
 * directly, outside the event loop.
 */
#include "bench/TimedApplication.h"
#include "core/Preferences.h"
#include "core/Uuid.h"
#include "core/ui/QtMainQueue.h"
#include "sidebar/HistoryController.h"
#include "sidebar/SavedSearches.h"
#include "sidebar/SidebarNodeProvider.h"
#include "sidebar/SidebarViewModel.h"
#include "sidebar/ui/HistoryMenuController.h"
#include "sidebar/ui/SavedSearchesMenuController.h"
#include "sidebar/ui/SidebarView.h"

#include <QApplication>
#include <QMenu>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace tarnivo;
using bench::Steady;
using bench::TimedApplication;
using bench::milliseconds;

// 10,000 history entries and 1,000 saved searches, every sidebar section shown: filling the History and
// Saved Searches menus and opening them, and rebuilding the sidebar's sections and its list. Reports the
// longest main-thread task of each.
void BM_MenusAndSidebarWithLongLists(benchmark::State& state)
{
    bench::TimedRun run;
    auto& app = run.app;
    auto defaults = std::make_unique<DefaultsStore>("");
    Preferences::startup(std::nullopt, *defaults);
    for (auto key : {"sidebarShouldShowHistory", "sidebarShouldShowPopular"})
        defaults->set(key, true);
    std::vector<HistoryItem> history;
    for (int i = 0; i < 10'000; ++i) {
        // Each third entry, from 0 on, carries a suffix: 3 gives "report 3 : today", 4 gives
        // "report 4".
        auto item = HistoryItem::withQuery("report " + std::to_string(i) + (i % 3 ? "" : " : today"));
        history.push_back(std::move(item));
    }
    HistoryController::save(*defaults, history);
    std::map<std::string, SavedSearchItem> searches;
    for (int i = 0; i < 1'000; ++i) {
        auto item = SavedSearchItem::makeNew();
        // 7919 shares no factor with 1000, so the names are distinct but out of order: 0, 919, 838
        // for i = 0, 1, 2.
        item.displayName = "Search " + std::to_string((i * 7919) % 1000);
        item.queryString = "kind:pdf " + std::to_string(i);
        searches.emplace(item.id, item);
    }
    SavedSearches::save(*defaults, searches);

    QMenu historyMenu, savedMenu;
    savedMenu.addAction("Save");
    savedMenu.addAction("Save As\u2026");
    savedMenu.addSeparator();
    savedMenu.addAction("Manage Searches\u2026");
    HistoryMenuController historyController(&historyMenu, false, *defaults);
    SavedSearchesMenuController savedController(&savedMenu, 4, *defaults);
    SidebarViewModel model(*defaults);
    SidebarView sidebar(model);
    sidebar.resize(200, 800);
    sidebar.show();
    // Handles the events of showing the sidebar now, so that the first timed step does not count
    // them.
    QApplication::processEvents();

    // Each step runs as a main-loop task, as the notifications deliver them, until its work is done.
    const auto longestTaskOf = [&](const std::function<void()>& step, const std::function<bool()>& done) {
        // notify() only raises this maximum, so without the reset a step would report an earlier
        // step's longer event.
        app.longest = {};
        MainQueue::post(step);
        while (!done())
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        // When done() is true from the start, the loop above makes no pass and this call is what
        // delivers the posted step.
        QApplication::processEvents();
        return milliseconds(app.longest);
    };
    // The three step times are overwritten in each iteration, so their counters show the last one;
    // longest keeps the maximum over all iterations.
    double historyMs = 0, savedMs = 0, sidebarMs = 0, longest = 0;
    for (auto _ : state) {
        historyMs = longestTaskOf([&] { historyController.update(); }, [] { return true; });
        savedMs = longestTaskOf([&] { savedController.update(); }, [] { return true; });
        savedMs = std::max(savedMs, longestTaskOf([&] { savedMenu.popup({0, 0}); }, [&] { return savedMenu.isVisible(); }));
        // Hidden again, or isVisible() would already be true in the next iteration before the
        // popup ran.
        savedMenu.hide();
        historyMs = std::max(historyMs, longestTaskOf([&] { historyMenu.popup({0, 0}); }, [&] { return historyMenu.isVisible(); }));
        historyMenu.hide();
        sidebarMs = longestTaskOf([&] { model.reload(); }, [] { return true; });
        state.counters["sectionsBuildMs"] = milliseconds([&] {
            const auto start = Steady::now();
            benchmark::DoNotOptimize(SidebarNodeProvider(*defaults).nodes());
            return Steady::now() - start;
        }());
        longest = std::max({longest, historyMs, savedMs, sidebarMs});
    }
    state.counters["historyMenuMs"] = historyMs;
    state.counters["savedSearchesMenuMs"] = savedMs;
    state.counters["sidebarRebuildMs"] = sidebarMs;
    state.counters["longestMainThreadTaskMs"] = longest;
}
BENCHMARK(BM_MenusAndSidebarWithLongLists)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

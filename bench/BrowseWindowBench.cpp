/*
 * Puts a query window on a large folder and measures how long the main thread is held up while the
 * folder is listed, changed and narrowed. Local stores are wired into an environment, the window
 * is opened from it, and text is queued into its field. The event loop is then turned by hand
 * until the result model has the expected number of rows. The application object's longest task,
 * in elapsed and processor time, is cleared before each of the three phases and read after it. The
 * phases build on one another, so their order matters: each starts from the folder and text the
 * one before left.
 */
#include "bench/BigFolder.h"
#include "bench/TimedApplication.h"
#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "platform/bookmarks/Security.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineViewVC.h"
#include "sidebar/GroupStore.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/QueryWindowController.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace tarnivo;
using bench::Steady;
using bench::TimedApplication;
using bench::milliseconds;

// A query window whose text becomes a folder of 100,000 entries: the time until its first rows show and
// until all do, the longest main-thread task meanwhile, then the longest main-thread task while 1,000
// files are made in the folder and until the list shows them, and the longest while a partly typed
// name narrows the listing. Each longest task is also given in the main thread's processor time, which
// a busy machine does not stretch.
void BM_QueryWindowBrowsesAFolderOf100000EntriesLive(benchmark::State& state)
{
    bench::TimedRun run;
    auto& app = run.app;
    auto defaults = std::make_unique<DefaultsStore>("");
    Preferences::startup(std::nullopt, *defaults);
    auto environment = std::make_shared<QueryWindowController::Environment>();
    // The environment takes plain pointers to objects of this function, which therefore have to
    // outlive the window.
    environment->defaults = defaults.get();
    environment->content.search.defaults = defaults.get();
    environment->field.defaults = defaults.get();
    GroupStore groups{*defaults};
    Security security{*defaults};
    LabelTagManager tags{*defaults, tagNames};
    environment->location.groups = &groups;
    environment->location.security = &security;
    environment->content.inspector.tags = &tags;
    const std::string folder = bench::makeBigFolder(100'000);

    auto* window = QueryWindowController::newQueryWindow(environment);
    window->resize(1150, 700);
    auto& content = window->windowContent();
    // Progress is judged by this model's row count, not by what has been painted.
    const auto& items = content.resultsOutlineViewVC().itemModel();
    // Turns the event loop in short passes until the condition holds or two minutes have gone. The
    // condition is asked once more at the end, so one met during the last pass still counts.
    const auto runUntil = [&](const std::function<bool()>& done) {
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 120'000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    runUntil([&] { return window->isVisible(); });
    // The text is set within an event, as typing sets it, so that its work counts as a task.
    const auto typeAsTheUserDoes = [&](const std::string& text) {
        // The call is queued and runs after this helper has returned, so the text is captured by
        // copy.
        QMetaObject::invokeMethod(
            &app, [&, text] { content.queryTextFieldsVC().field()->setStringValue(text, true); }, Qt::QueuedConnection);
    };

    double firstRowsMs = 0, allRowsMs = 0, listingLongestMs = 0, listingProcessorMs = 0, changesMs = 0,
           changesLongestMs = 0, changesProcessorMs = 0, typedLongestMs = 0, typedProcessorMs = 0;
    // Without this a long task of an earlier phase would hide the figures of the next.
    const auto startTiming = [&] {
        app.longest = {};
        app.longestProcessor = {};
    };
    for (auto _ : state) {
        startTiming();
        const auto start = Steady::now();
        typeAsTheUserDoes(folder + "/");
        if (!runUntil([&] { return items.rowCount() > 0; }))
            state.SkipWithError("no rows");
        firstRowsMs = milliseconds(Steady::now() - start);
        if (!runUntil([&] { return items.rowCount() == 100'000; }))
            state.SkipWithError(("not all rows: " + std::to_string(items.rowCount())).c_str());
        allRowsMs = milliseconds(Steady::now() - start);
        listingLongestMs = milliseconds(app.longest);
        listingProcessorMs = milliseconds(app.longestProcessor);

        startTiming();
        const auto changed = Steady::now();
        // The files are made on another thread, so that the main thread stays free to handle
        // events and the writing is not counted among its tasks.
        std::thread writer([&] {
            for (int i = 0; i < 1000; ++i)
                std::ofstream(folder + "/changed " + std::to_string(i) + ".txt") << "x";
        });
        const bool shown = runUntil([&] { return items.rowCount() == 101'000; });
        // Joined before the result is looked at: a thread destroyed while still joinable would end
        // the process.
        writer.join();
        if (!shown)
            state.SkipWithError(("changes not shown: " + std::to_string(items.rowCount()) + " rows").c_str());
        changesMs = milliseconds(Steady::now() - changed);
        changesLongestMs = milliseconds(app.longest);
        changesProcessorMs = milliseconds(app.longestProcessor);

        startTiming();
        typeAsTheUserDoes(folder + "/entry 99");
        // Names that begin with "entry 99" are 99, 990 to 999, 9900 to 9999 and 99000 to 99999: 1
        // + 10 + 100 + 1,000 = 1,111. The "changed" files do not match.
        if (!runUntil([&] { return items.rowCount() == 1111; }))
            state.SkipWithError("typed part not narrowed");
        typedLongestMs = milliseconds(app.longest);
        typedProcessorMs = milliseconds(app.longestProcessor);
    }
    state.counters["first_rows_ms"] = firstRowsMs;
    state.counters["all_rows_ms"] = allRowsMs;
    state.counters["longest_main_task_listing_ms"] = listingLongestMs;
    state.counters["longest_main_task_changes_ms"] = changesLongestMs;
    state.counters["longest_main_task_typed_ms"] = typedLongestMs;
    state.counters["longest_main_task_changes_processor_ms"] = changesProcessorMs;
    // Also gives figures that have no counter, such as the time until the changes show. The goal
    // is only printed, not checked.
    std::printf("folder of 100,000 entries: first rows %.0f ms, all rows %.0f ms, longest main-thread task %.1f ms "
                "(processor %.1f); 1,000 files made: shown after %.0f ms, longest main-thread task %.1f ms (processor "
                "%.1f); a typed part: longest main-thread task %.1f ms (processor %.1f) (goal < 50)\n",
                firstRowsMs, allRowsMs, listingLongestMs, listingProcessorMs, changesMs, changesLongestMs,
                changesProcessorMs, typedLongestMs, typedProcessorMs);
    window->close();
    // Runs pending deferred deletions now, while the stores the environment points to still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
// One iteration, because the loop leaves 1,000 more files in the folder, and the listing phase
// waits for exactly 100,000 rows.
BENCHMARK(BM_QueryWindowBrowsesAFolderOf100000EntriesLive)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

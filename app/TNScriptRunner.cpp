/*
 * Runs a parsed list of debug steps one after another on a thread of its own, while the work on
 * windows is handed to the main thread. runIfRequested() reads and parses the file, start() opens
 * the thread, and run() picks a handler by the type of the step. Handlers find their window with
 * targetWindow() and act inside onMain(), which blocks the script until the main thread has done
 * the work and carries back its result or exception. Both threads meet in stopState: its mutex
 * guards the stop flag and the progress of a hand-off, and its condition variable wakes the script
 * from a hand-off or a pause. A stop unwinds the script as ScriptStopped, so the destructor can
 * stop first and then join.
 */
#include "app/TNScriptRunner.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <type_traits>
#include <pthread.h>
#include <stdexcept>

#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "core/TNScriptParser.h"
#include "platform/fs/FileBytes.h"
#include "platform/fs/PathText.h"
#include "results/ColumnKeys.h"

namespace tarnivo {

namespace {

// Merges the lambdas of run() into one callable with an overload per step type, so a step type
// added to the variant without a handler there fails to compile.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// The script ends quietly once the main thread no longer takes work (the application is quitting).
struct ScriptStopped {};

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

const char* kindName(UINode::Kind kind)
{
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later. Package leaves the switch and shares the return that ends the function.
    switch (kind) {
    case UINode::Kind::file:
        return "file";
    case UINode::Kind::folder:
        return "folder";
    case UINode::Kind::fileWithFoundItems:
        return "fileWithFoundItems";
    case UINode::Kind::foundItem:
        return "foundItem";
    case UINode::Kind::package:
        break;
    }
    return "package";
}

// "... (showsResultsCollection=false, showsExamples=true); this <what>. Use SetViewStyle list first ..."
std::string notShowingWarning(const std::string& step, const DebugScriptWindow& window,
                              const std::string& what)
{
    return "TARNIVO_SCRIPT: " + step +
           " — WARNING: outline view is not the active results view (showsResultsCollection=" +
           boolText(window.showsResultsCollection()) + ", showsExamples=" + boolText(window.showsExamples()) +
           "); this " + what + ". Use SetViewStyle list first for a deterministic repro.";
}

} // namespace

template <typename Fn> auto TNScriptRunner::onMain(Fn&& fn) -> decltype(fn())
{
    using R = decltype(fn());
    // Work posted from the main thread would wait for the very thread that has to run it, so it is
    // called directly.
    if (MainQueue::isMainThread())
        return fn();
    // Shared with the posted work, under the stop state's mutex. The script waits for the work to finish, for the
    // queue to drop it, or for stop() while the main thread has not taken it yet: the main thread may
    // be the one waiting for the script (a quit joins it), and a queue on its way out may keep work it
    // never runs.
    struct HandOff {
        // Set before fn is touched. From then on the script has to wait for the end, even after a
        // stop, because fn and what it captures live on the script's stack.
        bool taken = false;
        // Says that no more will happen to the work, not that it ran: finished with taken means it
        // ran, finished without taken means the queue dropped it.
        bool finished = false;
        // Set by the script when it gives up on work not yet taken; the work then returns without
        // touching fn, whose stack frame may be gone.
        bool abandoned = false;
        // The error and the value are written outside the mutex. The script reads them only after
        // it has seen finished under the mutex, which orders those reads after the writes.
        std::exception_ptr error;
        // An optional of void cannot exist, so a void fn gets an unused bool in its place.
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
    };
    // Tells the script when the last copy of the work goes, run or not.
    struct Finished {
        Finished(std::shared_ptr<StopState> stop, std::shared_ptr<HandOff> handOff)
            : stop(std::move(stop)), handOff(std::move(handOff))
        {
        }
        // Held by shared ownership because an abandoned work item can stay in the queue after the
        // runner itself is destroyed.
        std::shared_ptr<StopState> stop;
        std::shared_ptr<HandOff> handOff;
        // Locks the mutex, so the last copy of the work must not be released while that mutex is
        // held. After a normal run it sets finished a second time, which changes nothing.
        ~Finished()
        {
            {
                std::lock_guard lock(stop->mutex);
                handOff->finished = true;
            }
            stop->changed.notify_all();
        }
    };
    const auto handOff = std::make_shared<HandOff>();
    if (!MainQueue::isBound())
        throw ScriptStopped{};
    // fn is captured by reference, which holds only because the script leaves this function after
    // the work has finished or after marking it abandoned. Finished sits behind a shared pointer
    // so that copies of the work count as one and it fires when the last of them goes.
    MainQueue::post([stop = stopState, &fn, handOff, finished = std::make_shared<Finished>(stopState, handOff)] {
        {
            // Taking and abandoning are decided under the same mutex, so just one of them wins:
            // either the work sees abandoned and returns, or the script sees taken and waits.
            std::lock_guard lock(stop->mutex);
            if (handOff->abandoned)
                return;
            handOff->taken = true;
        }
        try {
            if constexpr (std::is_void_v<R>)
                fn();
            else
                handOff->value = fn();
        } catch (...) {
            // Kept for the script thread, so that a failure surfaces at the caller of onMain() and
            // not in the main queue.
            handOff->error = std::current_exception();
        }
        {
            std::lock_guard lock(stop->mutex);
            handOff->finished = true;
        }
        stop->changed.notify_all();
    });
    // If stop() comes while the work is still queued, finished and taken are both false, the wait
    // ends and the work is abandoned. If it comes after the work was taken, the wait goes on to
    // the end, the result is returned as usual, and the next check notices the stop.
    std::unique_lock lock(stopState->mutex);
    stopState->changed.wait(
        lock, [&] { return handOff->finished || (stopState->stopRequested && !handOff->taken); });
    if (!handOff->finished) {
        // The lock is still held from the wait, so the main thread cannot take the work between
        // the test and this mark.
        handOff->abandoned = true;
        throw ScriptStopped{};
    }
    if (!handOff->taken)
        throw ScriptStopped{}; // dropped unrun: the application object is gone
    if (handOff->error)
        std::rethrow_exception(handOff->error);
    if constexpr (!std::is_void_v<R>)
        return std::move(*handOff->value);
}

std::optional<std::string> TNScriptRunner::refreshRegisteredCache(const Uuid& id)
{
    // An id that no cache has refreshes nothing and gives no name.
    const auto cache = ContentIndexManager::shared().cacheWithID(id);
    if (!cache)
        return std::nullopt;
    cache->refresh(true);
    return cache->displayName;
}

TNScriptRunner::TNScriptRunner(Environment environment) : environment(std::move(environment)) {}

TNScriptRunner::~TNScriptRunner()
{
    // The stop has to come first: a join alone would last until the script ran out of steps, and
    // on the main thread it would block the very thread a hand-off is waiting for.
    stop();
    wait();
}

void TNScriptRunner::runIfRequested()
{
    const char* path = std::getenv("TARNIVO_SCRIPT");
    // An unset variable and an empty one both mean that no script is wanted.
    if (!path || !*path)
        return;
    // Only a regular file of a script's size is read: a device or a FIFO named here would otherwise
    // fill the memory or hold the launch.
    const auto bytes = readFileBytes(path, maxScriptBytes);
    // A failed read leaves the text empty, so the test below looks at bytes as well; an empty file
    // that was read goes on to the parser.
    const auto text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    if (!bytes || !utf8Data(text)) {
        Logger::shared().log("TARNIVO_SCRIPT: not run: " +
                             (bytes ? std::string(path) + ": not UTF-8 text" : bytes.error().message));
        return;
    }
    Logger::shouldLog = true;
    auto steps = TNScriptParser::parse(text);
    if (!steps) {
        LogFunc("TARNIVO_SCRIPT parse error: " + steps.error().description());
        return;
    }
    start(std::move(*steps));
}

void TNScriptRunner::start(std::vector<TNScriptCommand> steps)
{
    // The steps move into the thread, so the caller keeps nothing alive for it. Assigning over a
    // thread that is still joinable terminates the program, so another start needs wait() before
    // it.
    thread = std::thread([this, steps = std::move(steps)] {
        ::pthread_setname_np(::pthread_self(), "ScriptRunner");
        try {
            for (const auto& step : steps) {
                // The lock lasts for this if statement only. Were it still held in run(), the
                // first hand-off or pause would lock the same mutex again on the same thread.
                if (std::lock_guard lock(stopState->mutex); stopState->stopRequested)
                    return;
                run(step);
            }
            LogFunc("TARNIVO_SCRIPT: finished");
        } catch (const ScriptStopped&) {
        }
    });
}

void TNScriptRunner::stop()
{
    {
        // The flag is set under the mutex so that a script about to wait cannot miss it between
        // testing its condition and going to sleep. No method here clears it again.
        std::lock_guard lock(stopState->mutex);
        stopState->stopRequested = true;
    }
    stopState->changed.notify_all();
}

void TNScriptRunner::wait()
{
    // Not joinable means never started or already joined, so repeated calls do nothing. On the
    // main thread stop() has to come first, or a step that posts work would never be served.
    if (thread.joinable())
        thread.join();
}

void TNScriptRunner::pause(double seconds)
{
    // A sleep supplied by the environment replaces the whole wait, so a stop is then noticed by
    // the next hand-off or before the next step.
    if (environment.sleep) {
        environment.sleep(seconds);
        return;
    }
    std::unique_lock lock(stopState->mutex);
    // Hand-offs notify the same condition variable, so the predicate keeps such a wake-up from
    // ending the pause early.
    stopState->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                [this] { return stopState->stopRequested; });
    if (stopState->stopRequested)
        throw ScriptStopped{};
}

std::shared_ptr<DebugScriptWindow> TNScriptRunner::targetWindow(const TNScriptCommand& command)
{
    // Looked up anew for each step, since an earlier one may have changed which window is the
    // target. Without a window the step is logged and skipped, and the script goes on.
    auto window = onMain([this] { return environment.targetWindowContentController(); });
    if (!window)
        LogFunc(command.noWindowText());
    return window;
}

void TNScriptRunner::run(const TNScriptCommand& command)
{
    if (auto text = command.logText())
        LogFunc(*text);
    std::visit(
        Overloaded{
            [&](const TNScriptCommand::rebuildCache& step) {
                auto name = onMain([&] { return environment.refreshCache(step.id); });
                LogFunc(TNScriptCommand::rebuildCacheText(step.id, name));
            },
            [&](const TNScriptCommand::sleep& step) { pause(step.seconds); },
            [&](const TNScriptCommand::search& step) {
                auto window = targetWindow(command);
                if (!window)
                    return;
                // Read before the search starts, so that it names the manager current until then;
                // a later waitForSearchIdle step is given it to compare with.
                searchManagerBeforeLastSearch = onMain([&] { return window->currentSearchManager(); });
                onMain([&] { window->search(step.text); });
            },
            [&](const TNScriptCommand::setLocation& step) {
                if (auto window = targetWindow(command))
                    onMain([&] { window->setLocation(step.name); });
            },
            [&](const TNScriptCommand::scrollResults& step) {
                if (auto window = targetWindow(command))
                    onMain([&] { scrollResults(*window, step.rows); });
            },
            [&](const TNScriptCommand::stopSearch&) {
                if (auto window = targetWindow(command))
                    onMain([&] { window->cancelOperation(); });
            },
            [&](const TNScriptCommand::waitForSearchIdle& step) {
                auto window = targetWindow(command);
                if (!window)
                    return;
                // Each probe is a hand-off of its own, which leaves the main thread free to
                // advance the search between two looks.
                const SearchIdleProbe probe{
                    .currentManager = [&] { return onMain([&] { return window->currentSearchManager(); }); },
                    .isSearching = [&] { return onMain([&] { return window->searchInProgress(); }); },
                    .sleep = [&](double seconds) { pause(seconds); },
                };
                waitForSearchIdle(step.timeout, searchManagerBeforeLastSearch, probe, *environment.clock);
            },
            [&](const TNScriptCommand::setSortColumn& step) {
                auto window = targetWindow(command);
                auto column = columnFromRawValue(step.column);
                // An unknown column is skipped without a log line, while a missing window has
                // already been logged.
                if (window && column)
                    onMain([&] { window->setSortColumn(*column); });
            },
            [&](const TNScriptCommand::setViewStyle& step) {
                if (auto window = targetWindow(command))
                    onMain([&] { window->setViewStyle(step.style); });
            },
            [&](const TNScriptCommand::dumpVisibleRows&) {
                if (auto window = targetWindow(command))
                    onMain([&] { dumpVisibleRows(*window); });
            },
            [&](const TNScriptCommand::exportResults& step) {
                auto window = targetWindow(command);
                if (!window)
                    return;
                // Shared with the callback, which may run after the hand-off that registered it
                // has returned.
                auto failure = std::make_shared<std::optional<std::string>>();
                onMain([&] {
                    window->exportResults(step.path, step.format,
                                          [failure](auto error) { *failure = std::move(error); });
                });
                // The write is a main-queue task queued by then: the next hand-off runs after it.
                onMain([] {});
                if (*failure)
                    LogFunc("TARNIVO_SCRIPT: exportResults — " + **failure);
            },
            [&](const TNScriptCommand::browseRow& step) {
                withFolderRow(command, step.name, &DebugScriptWindow::browseInto);
            },
            [&](const TNScriptCommand::openRowInWindow& step) {
                withFolderRow(command, step.name, &DebugScriptWindow::openInWindow);
            },
            [&](const TNScriptCommand::clickPathBar& step) {
                if (auto window = targetWindow(command))
                    onMain([&] {
                        if (const auto folder = window->pathBarFolder(step.name))
                            window->clickPathBar(*folder);
                        else
                            LogFunc("TARNIVO_SCRIPT: clickPathBar — the path bar shows no \"" + step.name + "\"");
                    });
            },
            [&](const TNScriptCommand::waitForRow& step) {
                auto window = targetWindow(command);
                if (!window)
                    return;
                const auto end = environment.clock->uptime() + secondsToDuration(waitForRowSeconds);
                // The row is looked for before the deadline is tested, so a row already listed
                // succeeds at once, and one last look follows the final pause.
                while (!onMain([&] { return listsRow(*window, step.name); })) {
                    if (environment.clock->uptime() >= end) {
                        LogFunc("TARNIVO_SCRIPT: waitForRow — no row \"" + step.name + "\" within " +
                                scriptDecimal(waitForRowSeconds) + "s");
                        return;
                    }
                    pause(0.1);
                }
                LogFunc("TARNIVO_SCRIPT: waitForRow — \"" + step.name + "\" is listed");
            },
        },
        command.step);
}

void TNScriptRunner::withFolderRow(const TNScriptCommand& command, const std::string& name,
                                   void (DebugScriptWindow::*action)(const std::string& folder))
{
    auto window = targetWindow(command);
    if (!window)
        return;
    // Finding the row and acting on it share one hand-off, so no other queued work can change the
    // rows in between.
    onMain([&] {
        if (const auto row = folderRow(*window, name))
            ((*window).*action)(row->fileURL);
        else
            LogFunc("TARNIVO_SCRIPT: " + command.name() + " — no folder row \"" + name + "\"");
    });
}

UINode::Ptr TNScriptRunner::folderRow(DebugScriptWindow& window, const std::string& name)
{
    // The first match in row order wins and rows without a node are passed over. With a file
    // "docs" in row 0 and a folder "docs" in row 1, row 1 is returned. Runs on the main thread,
    // inside the caller's hand-off.
    for (std::int64_t row = 0; row < window.numberOfRows(); ++row)
        if (const auto node = window.node(row);
            node && node->kind() == UINode::Kind::folder && lastPathComponent(node->fileURL) == name)
            return node;
    return nullptr;
}

bool TNScriptRunner::listsRow(DebugScriptWindow& window, const std::string& name)
{
    // Accepts a row of whatever kind, unlike folderRow(): waitForRow can succeed on a file whose
    // name browseRow then reports as no folder row.
    for (std::int64_t row = 0; row < window.numberOfRows(); ++row)
        if (const auto node = window.node(row); node && lastPathComponent(node->fileURL) == name)
            return true;
    return false;
}

void TNScriptRunner::scrollResults(DebugScriptWindow& window, std::int64_t rows)
{
    // Only a warning: the scroll is still carried out on the view that is not showing.
    if (!window.showsResultsOutline())
        LogFunc(notShowingWarning("scrollResults", window, "scroll will not be visible on screen"));
    const auto target = scrollTargetRow(window.rowsInVisibleRect().first, rows, window.numberOfRows());
    if (!target) {
        LogFunc("TARNIVO_SCRIPT: scrollResults — no rows to scroll");
        return;
    }
    window.scrollRowToTop(*target);
}

void TNScriptRunner::dumpVisibleRows(DebugScriptWindow& window)
{
    if (!window.showsResultsOutline())
        LogFunc(notShowingWarning("dumpVisibleRows", window, "dump reflects an offscreen view"));
    const auto [first, count] = window.rowsInVisibleRect();
    if (count == 0) {
        LogFunc("TARNIVO_SCRIPT: dumpVisibleRows — no visible rows");
        return;
    }
    LogFunc("TARNIVO_SCRIPT: dumpVisibleRows (rows " + std::to_string(first) + "..<" +
            std::to_string(first + count) + ")");
    // The end is exclusive: first 12 and count 3 print the heading "rows 12..<15" and visit rows
    // 12, 13 and 14.
    for (auto row = first; row < first + count; ++row) {
        const auto node = window.node(row);
        // A row without a node prints nothing, so there can be fewer lines than the heading's
        // range suggests; the printed row numbers stay true.
        if (!node)
            continue;
        LogFunc("TARNIVO_SCRIPT:   row " + std::to_string(row) + ": " + lastPathComponent(node->fileURL) +
                " kind=" + kindName(node->kind()) +
                " tryCollectSummaryLines=" + boolText(node->tryCollectSummaryLines()) +
                " hasLoadedAdditionalDetails=" + boolText(node->hasLoadedAdditionalDetails()) +
                " contentSearchResultsRank=" + std::to_string(node->contentSearchResultsRank()));
    }
}

} // namespace tarnivo

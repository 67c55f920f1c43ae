#include "app/TNScriptRunner.h"

#include <chrono>
#include <cstdlib>
#include <future>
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

// One synchronous hand-off to the main thread.
template <typename Fn> auto onMain(Fn&& fn) -> decltype(fn())
{
    try {
        return MainQueue::sync(std::forward<Fn>(fn));
    } catch (const std::future_error&) {
        throw ScriptStopped{};
    } catch (const std::logic_error&) {
        // No main queue bound any more.
        throw ScriptStopped{};
    }
}

} // namespace

std::optional<std::string> TNScriptRunner::refreshRegisteredCache(const Uuid& id)
{
    const auto cache = ContentIndexManager::shared().cacheWithID(id);
    if (!cache)
        return std::nullopt;
    cache->refresh(true);
    return cache->displayName;
}

TNScriptRunner::TNScriptRunner(Environment environment) : environment(std::move(environment)) {}

TNScriptRunner::~TNScriptRunner()
{
    stop();
    wait();
}

void TNScriptRunner::runIfRequested()
{
    const char* path = std::getenv("TARNIVO_SCRIPT");
    if (!path || !*path)
        return;
    // Only a regular file of a script's size is read: a device or a FIFO named here would otherwise
    // fill the memory or hold the launch.
    const auto bytes = readFileBytes(path, maxScriptBytes);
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
    thread = std::thread([this, steps = std::move(steps)] {
        ::pthread_setname_np(::pthread_self(), "ScriptRunner");
        try {
            for (const auto& step : steps) {
                if (std::lock_guard lock(mutex); stopRequested)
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
        std::lock_guard lock(mutex);
        stopRequested = true;
    }
    stopped.notify_all();
}

void TNScriptRunner::wait()
{
    if (thread.joinable())
        thread.join();
}

void TNScriptRunner::pause(double seconds)
{
    if (environment.sleep) {
        environment.sleep(seconds);
        return;
    }
    std::unique_lock lock(mutex);
    stopped.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopRequested; });
    if (stopRequested)
        throw ScriptStopped{};
}

std::shared_ptr<DebugScriptWindow> TNScriptRunner::targetWindow(const TNScriptCommand& command)
{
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
    onMain([&] {
        if (const auto row = folderRow(*window, name))
            ((*window).*action)(row->fileURL);
        else
            LogFunc("TARNIVO_SCRIPT: " + command.name() + " — no folder row \"" + name + "\"");
    });
}

UINode::Ptr TNScriptRunner::folderRow(DebugScriptWindow& window, const std::string& name)
{
    for (std::int64_t row = 0; row < window.numberOfRows(); ++row)
        if (const auto node = window.node(row);
            node && node->kind() == UINode::Kind::folder && lastPathComponent(node->fileURL) == name)
            return node;
    return nullptr;
}

bool TNScriptRunner::listsRow(DebugScriptWindow& window, const std::string& name)
{
    for (std::int64_t row = 0; row < window.numberOfRows(); ++row)
        if (const auto node = window.node(row); node && lastPathComponent(node->fileURL) == name)
            return true;
    return false;
}

void TNScriptRunner::scrollResults(DebugScriptWindow& window, std::int64_t rows)
{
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
    for (auto row = first; row < first + count; ++row) {
        const auto node = window.node(row);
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

#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/DebugScriptSearchIdle.h"
#include "core/Preferences.h"
#include "core/TNScriptCommand.h"
#include "results/Column.h"
#include "results/UINode.h"

namespace tarnivo {

// A query window as the debug script drives it. Every call runs on the main thread.
class DebugScriptWindow {
  public:
    virtual ~DebugScriptWindow() = default;

    virtual std::optional<SearchManagerIdentity> currentSearchManager() const = 0;
    // The current search manager exists and its search is running.
    virtual bool searchInProgress() const = 0;
    // The window's text becomes `text` and its search starts; the location stays.
    virtual void search(const std::string& text) = 0;
    virtual void setLocation(const std::string& name) = 0;
    // The Escape action.
    virtual void cancelOperation() = 0;
    virtual void setSortColumn(Column column) = 0;
    // The view-as actions, which store the choice as the user's setting.
    virtual void setViewStyle(Preferences::ResultsViewStyle style) = 0;

    virtual bool showsResultsOutline() const = 0;
    virtual bool showsResultsCollection() const = 0;
    virtual bool showsExamples() const = 0;

    // The results list: its rows, those inside its visible area, and scrolling a row to the top.
    virtual std::int64_t numberOfRows() const = 0;
    struct RowRange {
        std::int64_t first = 0;
        std::int64_t count = 0;
    };
    virtual RowRange rowsInVisibleRect() const = 0;
    virtual void scrollRowToTop(std::int64_t row) = 0;
    // The node of a row; null when its item is not a node.
    virtual UINode::Ptr node(std::int64_t row) const = 0;
    // Writes the rows on show to `path` as the export does, in `format` ("text", "csv"; empty: the
    // window's current one), on a main-queue task after this call; `done` gets the failure's message,
    // none on success.
    virtual void exportResults(const std::string& path, const std::string& format,
                               std::function<void(std::optional<std::string>)> done) = 0;

    // The folder row's folder is listed in the window (Alt-Right), or opens in a file browser window.
    virtual void browseInto(const std::string& folder) { (void)folder; }
    virtual void openInWindow(const std::string& folder) { (void)folder; }
    // The folder the path bar shows under that name; none when it shows no such folder.
    virtual std::optional<std::string> pathBarFolder(const std::string& name) const
    {
        (void)name;
        return std::nullopt;
    }
    virtual void clickPathBar(const std::string& folder) { (void)folder; }
};

// Runs a debug script ("TARNIVO_SCRIPT") on a thread of its own; every window action is one
// synchronous hand-off to the main thread. One per process.
class TNScriptRunner {
  public:
    struct Environment {
        // On the main thread: the last opened query window that is still open, else the main query
        // window (a new one when none is open); null when none can be had.
        std::function<std::shared_ptr<DebugScriptWindow>()> targetWindowContentController = [] {
            return std::shared_ptr<DebugScriptWindow>();
        };
        // On the main thread: asks the cache with that id for a user-initiated refresh and answers its
        // display name; none when no cache has the id. By default the application's cache registry.
        std::function<std::optional<std::string>(const Uuid&)> refreshCache = refreshRegisteredCache;
        std::shared_ptr<const Clock> clock = Clock::shared();
        // The script thread's pauses; by default a real wait that stop() cuts short.
        std::function<void(double seconds)> sleep;
    };

    static std::optional<std::string> refreshRegisteredCache(const Uuid& id);

    explicit TNScriptRunner(Environment environment);
    // Stops the script and waits for its thread.
    ~TNScriptRunner();

    // The largest script read; a script is a few lines, so this leaves room for any made by hand.
    static constexpr std::size_t maxScriptBytes = 1 << 20;

    // At launch: when "TARNIVO_SCRIPT" names a regular UTF-8 file of at most maxScriptBytes, switches
    // logging on, parses it and runs it on the script thread (a parse error is logged and runs
    // nothing). Any other file is logged as not run, and logging stays as it was.
    void runIfRequested();
    // Starts the script thread on `steps`; it logs "TARNIVO_SCRIPT: finished" at the end.
    void start(std::vector<TNScriptCommand> steps);
    // One step, on the script thread.
    void run(const TNScriptCommand& command);

    // Ends the script at its next step or pause. A hand-off that the main queue drops (the
    // application object is gone) ends it too.
    void stop();
    // Waits for the script to finish.
    void wait();

  private:
    // One synchronous hand-off to the main thread. Ends the script (without the work running later)
    // once stop() comes before the main thread has taken the work, or when the queue drops it.
    template <typename Fn> auto onMain(Fn&& fn) -> decltype(fn());
    std::shared_ptr<DebugScriptWindow> targetWindow(const TNScriptCommand& command);
    void pause(double seconds);
    void scrollResults(DebugScriptWindow& window, std::int64_t rows);
    void dumpVisibleRows(DebugScriptWindow& window);
    // The action on the target window's first folder row of that name; logged when there is none.
    void withFolderRow(const TNScriptCommand& command, const std::string& name,
                       void (DebugScriptWindow::*action)(const std::string& folder));
    // The first folder row of that file name, or none.
    static UINode::Ptr folderRow(DebugScriptWindow& window, const std::string& name);
    static bool listsRow(DebugScriptWindow& window, const std::string& name);
    // How long waitForRow waits for its row.
    static constexpr double waitForRowSeconds = 60;

    Environment environment;
    std::thread thread;
    // What stop() sets and the script waits on; shared with hand-offs, which a queue may keep past
    // the runner.
    struct StopState {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopRequested = false;
    };
    const std::shared_ptr<StopState> stopState = std::make_shared<StopState>();
    // Written and read only on the script thread.
    std::optional<SearchManagerIdentity> searchManagerBeforeLastSearch;
};

} // namespace tarnivo

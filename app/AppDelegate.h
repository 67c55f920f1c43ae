#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "app/SettingsWindow.h"
#include "app/TNScriptRunner.h"
#include "caches/index/ContentIndexManager.h"
#include "content/client/ScrivletXPC.h"
#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/QueryURL.h"
#include "inspector/ui/TextPreviewWindow.h"
#include "shell/ui/CompanionLoginItem.h"

class QWidget;

namespace tarnivo {

class ContentSearchTypeSettings;
class MediaServer;

// What the shell asks of the query windows, on the main thread. The application's come from the
// window controllers (QueryWindows.h); tests give their own.
struct QueryWindowAccess {
    // The open query windows in the application's window-list order.
    std::function<std::vector<QWidget*>()> windows = [] { return std::vector<QWidget*>(); };
    // Makes and shows a new query window (the New Window command); answers it.
    std::function<QWidget*()> newQueryWindow = [] { return static_cast<QWidget*>(nullptr); };
    // The main window's query window, else the first open one, else a new one; with the flag its
    // search field is selected. Answers its window.
    std::function<QWidget*(bool selectSearchField)> newQueryWindowIfNoneCurrentlyOpen = [](bool) {
        return static_cast<QWidget*>(nullptr);
    };
    // A "tarnivo:" request: a window as above, and on the next turn of the loop its text, location
    // and search.
    std::function<void(const QueryURLRequest&)> searchInQueryWindow = [](const QueryURLRequest&) {};
    // The text service: a window as above, brought forward; on the next turn of the loop the text
    // becomes its query and its search starts.
    std::function<void(const std::string& text)> searchUsingServicePastboard = [](const std::string&) {};
    // The folders service: a window as above, brought forward; on the next turn of the loop its search
    // location becomes the folders, and no search starts until the user asks for one.
    std::function<void(const std::vector<std::string>& folders)> searchInsideServicePastboard =
        [](const std::vector<std::string>&) {};
};

// The file browser windows as launch and quit see them: the application's, or a test's.
struct BrowserWindowAccess {
    // At launch: the windows open at the last quit come back.
    std::function<void()> restoreOpenWindows = [] {};
    // At quit: the open windows' folders are stored, then the windows close.
    std::function<void()> saveOpenWindows = [] {};
    std::function<void()> closeOpenWindows = [] {};
    // The File menu's New Disks Window and the Window menu's Disk Activity.
    std::function<void()> openDisksWindow = [] {};
    // A folder in a window of the program's own (where no file manager can show it), with the items of
    // it that were to be shown selected.
    std::function<void(const std::string& folder, const std::vector<std::string>& selecting)> openFolder =
        [](const std::string&, const std::vector<std::string>&) {};
    std::function<void()> showDiskActivity = [] {};
};

// The content caches as quitting sees them: the application's cache registry, or a test's.
struct IndexingState {
    std::function<bool()> isIndexing = [] { return ContentIndexManager::shared().isIndexing(); };
    std::function<void()> cancelAll = [] { ContentIndexManager::shared().cancelAll(); };
};

// The application's delegate: the launch in its fixed order, activation, and the quit. Main thread;
// one per process, living as long as the application.
class AppDelegate final : public QObject {
  public:
    enum class TerminateReply { terminateNow, terminateCancel, terminateLater };

    struct Environment {
        QueryWindowAccess windows;
        IndexingState caches;
        BrowserWindowAccess browserWindows;
        std::shared_ptr<const Clock> clock = Clock::shared();
        DefaultsStore* defaults = nullptr; // null: the standard store
        // The one extraction client, handed to the content command and the caches' builds; null:
        // each content command makes its own.
        std::shared_ptr<ScrivletXPC> extraction;
        // The categories content commands search, shared with the Settings window; null: the delegate
        // makes one over its settings.
        std::shared_ptr<ContentSearchTypeSettings> contentTypes;
        // Started at the end of the launch (it runs only while switched on) and stopped first at quit.
        std::shared_ptr<MediaServer> mediaServer;
        // What the Settings window is made with, wherever it is opened from.
        std::shared_ptr<const SettingsWindow::Environment> settings =
            std::make_shared<SettingsWindow::Environment>();
        // What the Text Preview window is made with (Window ▸ Show Text Preview).
        TextPreviewWindow::Environment textPreview;
        // The companion that the login item keeps running.
        std::filesystem::path companion = CompanionLoginItem::helperProgram();
        // Starts the peer search service's owner at launch; none in tests.
        std::function<void()> startPeerService;
        // When the program started; none in tests.
        std::optional<std::chrono::system_clock::time_point> launchDate;
        // The Advanced Info service's window for one file, shown or brought forward.
        std::function<void(const std::string& path)> showAdvancedInfo = showAdvancedInfoWindow;
    };

    // The script runner outlives the application object, which it hands its work to.
    AppDelegate(Environment environment, TNScriptRunner& scriptRunner);
    ~AppDelegate() override;

    static void showAdvancedInfoWindow(const std::string& path);

    // "XCODE_RUNNING_FOR_PREVIEWS" is "1": launch and activation do no work. Read afresh each time.
    static bool XCODE_RUNNING_FOR_PREVIEWS();

    // will-finish, did-finish, then the first activation.
    void launch();
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void showNoMailAccessAlert();

    // Qt's application state: turning active activates, leaving the active state resigns.
    void applicationStateChanged(Qt::ApplicationState state);
    // will-become-active, then did-become-active; a second launch also raises the window it finds.
    void activate(bool raiseWindow);
    void applicationWillBecomeActive();
    // 0.01 s later: the query window, its search field selected when the companion asked for it.
    void applicationDidBecomeActive(bool raiseWindow = false);
    void applicationDidResignActive();

    // The terminate request (Quit, SIGTERM, SIGINT, and every QCoreApplication::quit()). A request
    // while one is pending is ignored.
    void terminate();
    TerminateReply applicationShouldTerminate();
    // The answer to a terminateLater reply: true quits.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    void applicationWillTerminate();

    // How long quitting waits for the caches to stop, and how often it looks.
    static constexpr double indexingWaitSeconds = 8.0;
    static constexpr double indexingPollSeconds = 0.1;

    // The application's settings: the environment's store, else the standard one.
    DefaultsStore& defaults() const;
    // The query windows the application's commands open and act on.
    const QueryWindowAccess& queryWindows() const { return environment.windows; }
    const BrowserWindowAccess& browserWindows() const { return environment.browserWindows; }
    const SettingsWindow::Environment& settings() const { return *environment.settings; }
    const TextPreviewWindow::Environment& textPreview() const { return environment.textPreview; }

  protected:
    // The application's quit event becomes the terminate request.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void tryToShowAQueryWindow();
    void waitForIndexingToEnd(Clock::Uptime deadline);

    Environment environment;
    TNScriptRunner& scriptRunner;
    // Delayed work checks it, so that nothing runs after the delegate is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool isActive = false;
    bool terminating = false;
};

} // namespace tarnivo

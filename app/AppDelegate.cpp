/*
 * Runs the application's life: it connects the services at launch, brings a query window up at
 * each activation, and leads quitting through a question and a wait for indexing. Launch ends by
 * doing the first activation itself; later ones come from Qt's state changes or from the entry
 * points. Quit events are caught and sent to terminate(), and the real exit happens only in
 * replyToApplicationShouldTerminate(), after the cleanup. Work posted for later holds a weak
 * pointer to `alive` and does nothing once the delegate is gone.
 */
#include "app/AppDelegate.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

#include "app/AppServices.h"
#include "app/SettingsWindow.h"
#include "app/TarnivoApp.h"
#include "caches/index/ContentIndexServices.h"
#include "caches/search/ContentIndexSearch.h"
#include "caches/ui/CacheLaunch.h"
#include "content/ScrivletCommunications.h"
#include "content/search/ArchiveTempFiles.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/GCDAdditions.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "core/ui/Alert.h"
#include "core/ui/DistributedNotificationCenter.h"
#include "inspector/ThumbnailLoader.h"
#include "inspector/ui/AdvancedInfoWindow.h"
#include "inspector/ui/DesktopThumbnailGenerator.h"
#include "platform/bookmarks/Security.h"
#include "platform/desktop/ui/Workspace.h"
#include "platform/filemanager/FinderSelection.h"
#include "platform/tags/LabelTagManager.h"
#include "query/FavoriteFolders.h"
#include "query/MailSearchCommand.h"
#include "query/ShowAppsCommand.h"
#include "results/ui/QtIconSource.h"
#include "search/IgnoreItems.h"
#include "sidebar/GroupStore.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemEngines.h"
#include "search/metadata/SpotlightEngines.h"
#include "network/media/MediaServer.h"
#include "shell/ui/CompanionLoginItem.h"
#include "shell/ui/EntryPoints.h"
#include "sidebar/HistoryController.h"
#include "sidebar/RecentItems.h"

namespace tarnivo {

namespace {

constexpr const char* ensureQueryWindowIsOpenNotification = "com.vantrelle.Tarnivo.EnsureQueryWindowIsOpen";

// The shortest decimal text that reads back as the same double.
std::string shortestDecimal(double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 are enough. to_chars writes
    // no terminating zero, hence the string made from the two ends; 0.25 gives "0.25".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace

AppDelegate::AppDelegate(Environment environment, TNScriptRunner& scriptRunner)
    : environment(std::move(environment)), scriptRunner(scriptRunner)
{
    // `this->` is needed because the parameter of the same name has been moved from. The member
    // must be set before defaults() is called, which reads it.
    if (!this->environment.contentTypes)
        this->environment.contentTypes = std::make_shared<ContentSearchTypeSettings>(defaults());
    // With a plain QCoreApplication the cast gives null, and neither state changes nor quit events
    // are followed.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &AppDelegate::applicationStateChanged);
        application->installEventFilter(this);
    }
}

// A filter on the application sees the events of all its objects, so the target is checked as
// well. Returning true keeps Qt from quitting at once, since terminate() may ask, wait or cancel.
// The later exit() sends no Quit event and so does not come back here.
bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
        return false;
    terminate();
    return true;
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::showAdvancedInfoWindow(const std::string& path)
{
    AdvancedInfoWindow::show(path);
}

// Only the exact value "1" counts; an unset variable or any other text is a normal run.
bool AppDelegate::XCODE_RUNNING_FOR_PREVIEWS()
{
    const char* value = std::getenv("XCODE_RUNNING_FOR_PREVIEWS");
    return value && std::strcmp(value, "1") == 0;
}

DefaultsStore& AppDelegate::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

// The order matters: activation asks FinderSelection, whose source is set in the launch. As it
// also sets isActive, a later report from Qt that the application is active changes nothing.
void AppDelegate::launch()
{
    applicationWillFinishLaunching();
    applicationDidFinishLaunching();
    activate(false);
}

void AppDelegate::applicationWillFinishLaunching()
{
    TarnivoApp::configurePrereleaseBuildIfNeeded();
}

// A mail search found no mail folder: the advice, with the folder chooser that sets it.
void AppDelegate::showNoMailAccessAlert()
{
    // Set by the check box below, which is honoured whichever button closed the alert.
    if (defaults().boolValue(MailSearchDataSource::adviceShownKey))
        return;
    const std::string choose = "Choose Mail Folder";
    auto alert = Alert::alert("Tarnivo requires a mail folder to search mail.", "OK", choose, std::nullopt,
                              "Choose the folder that holds your mail (Maildir or mbox folders, as Evolution, "
                              "Thunderbird or mutt keep them).\n\nAfter clicking \u201c" + choose +
                                  "\u201d below, select the folder and click Choose.");
    alert->setIcon(QMessageBox::Critical);
    alert->setCheckBox(new QCheckBox("Do not show this message again"));
    // The second button is the folder chooser. Cancelling the chooser gives an empty path, which
    // leaves the stored folder as it was.
    if (Alert::runModal(*alert) == Alert::Response::second) {
        const QString folder = QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(choose));
        if (!folder.isEmpty())
            defaults().set(MailSearchDataSource::mailFolderKey, folder.toStdString());
    }
    if (alert->checkBox()->isChecked())
        defaults().set(MailSearchDataSource::adviceShownKey, true);
}

void AppDelegate::applicationDidFinishLaunching()
{
    const auto launchStart = environment.clock->uptime();
    LogFunc("");
    // In a preview run none of the services start; only the launch time is logged.
    if (!XCODE_RUNNING_FOR_PREVIEWS()) {
        // The same services go to the shared manager and to the index engines, so searches and
        // index updates work on the same caches. They are set before the manager's startup()
        // further down.
        const auto caches = AppServices::cacheServices(environment.extraction, environment.launchDate);
        ContentIndexManager::setSharedServices(caches);
        Preferences::startup(TarnivoApp::buildNumber(), defaults());
        HistoryController::startup(defaults());
        ContentIndexEngines::registerAll(caches);
        FileSystemEngines::registerAll(std::make_shared<FSCILiveManager>());
        SpotlightEngines::registerAll();
        ShowAppsCommandDataSource::registerEngine();
        ContentSearchEngines::registerAll(environment.extraction, environment.contentTypes);
        QtIconSource::install();
        ThumbnailLoading::install(ThumbnailLoader::make(std::make_shared<DesktopThumbnailGenerator>()));
        Security::shared().startup(TarnivoApp::isShiftKeyDown());
        FavoriteFolders::startup(defaults());
        IgnoreItems::startup(defaults());
        // Asked at each activation, the first one included.
        FinderSelection::shared().setSource(&Workspace::fileManagerOpenWindowFolders);
        // The callback holds the settings store by reference, so the store must outlive the write.
        RecentItems::startup(defaults());
        // The companion reads the settings file: it is started once what the launch stored is written.
        defaults().synchronize([&store = defaults(), companion = environment.companion] {
            CompanionLoginItem::activateOrQuitHotKeyStatusMenuSupportApp(store, companion);
        });
        environment.browserWindows.restoreOpenWindows();

        Workspace::setOpenFailureHandler([](const std::filesystem::path& file, const std::string& message) {
            auto alert = Alert::alert("The file \u201c" + file.filename().string() + "\u201d could not be opened.",
                                      "OK", std::nullopt, std::nullopt, message);
            Alert::runModal(*alert);
        });

        // The handler keeps its own copy of openFolder and so does not need the delegate.
        Workspace::setNoFileManagerHandler([openFolder = environment.browserWindows.openFolder](
                                               const std::filesystem::path& folder,
                                               const std::vector<std::filesystem::path>& selecting) {
            // A path that ends in a slash has an empty filename, so the whole path is shown
            // instead: "/home/docs" gives "docs", while "/" stays "/".
            const std::string name = folder.filename().empty() ? folder.string() : folder.filename().string();
            auto alert = Alert::alert("No file manager is installed that can show \u201c" + name + "\u201d.",
                                      "Show in Tarnivo Window", "Cancel", std::nullopt,
                                      "Tarnivo can show the folder in a window of its own.");
            alert->setIcon(QMessageBox::Critical);
            if (Alert::runModal(*alert) == Alert::Response::first)
                openFolder(folder.string(), std::vector<std::string>(selecting.begin(), selecting.end()));
        });

        // This handler and the activate entry point below capture the delegate itself, so it must
        // live as long as they can be called.
        MailSearchDataSource::setNoMailAccessAlert([this] { showNoMailAccessAlert(); });

        // Filled before the observer at the end of the launch is added, because a notification
        // goes straight to the shared entry points.
        auto& entryPoints = EntryPoints::shared();
        entryPoints.searchInQueryWindow = environment.windows.searchInQueryWindow;
        entryPoints.activate = [this] { activate(true); };
        entryPoints.showAdvancedInfo = environment.showAdvancedInfo;
        entryPoints.searchUsingText = environment.windows.searchUsingServicePastboard;
        entryPoints.searchInside = environment.windows.searchInsideServicePastboard;

        // Passes the function and not its result, so the key is read when it is called; the
        // bookmark startup above takes the state at launch.
        CacheLaunch::install(TarnivoApp::isShiftKeyDown, [settings = environment.settings] {
            SettingsWindow::show(*settings)->select("Caching");
        });
        if (environment.startPeerService)
            environment.startPeerService();
        ContentIndexManager::shared().startup();
        // After the launch has returned.
        MainQueue::post([] { ContentIndexManager::shared().showLegacyContentCacheAlertIfNeeded(); });
        scriptRunner.runIfRequested();
        ScrivletCommunications::shared().setErrorLogging();
        if (environment.mediaServer)
            environment.mediaServer->startup();
        DistributedNotificationCenter::defaultCenter().addObserver(
            ensureQueryWindowIsOpenNotification, [] { EntryPoints::shared().ensureQueryWindowIsOpen(); });
    }
    const double seconds = durationToSeconds(environment.clock->uptime() - launchStart);
    syslog(LOG_INFO, "⏱ launch finished in %ss", shortestDecimal(seconds).c_str());
}

// Acts only on a change between active and not active. Inactive, hidden and suspended all count as
// not active, so going from active to inactive to hidden resigns once.
void AppDelegate::applicationStateChanged(Qt::ApplicationState state)
{
    const bool nowActive = state == Qt::ApplicationActive;
    if (nowActive == isActive)
        return;
    if (nowActive)
        activate(false);
    else
        applicationDidResignActive();
}

// isActive is set first, so a report from Qt that follows from showing or raising a window does
// not start a second activation. Only the entry point asks for raising, and it runs the whole
// activation even when the application is active already.
void AppDelegate::activate(bool raiseWindow)
{
    isActive = true;
    applicationWillBecomeActive();
    applicationDidBecomeActive(raiseWindow);
}

void AppDelegate::applicationWillBecomeActive()
{
    if (!XCODE_RUNNING_FOR_PREVIEWS())
        tryToShowAQueryWindow();
}

// Restores the first window only when every one is minimized; one that is not ends the search.
// With no windows it does nothing and leaves that case to the delayed block in
// applicationDidBecomeActive().
void AppDelegate::tryToShowAQueryWindow()
{
    const auto windows = environment.windows.windows();
    for (QWidget* window : windows)
        if (!window->isMinimized())
            return;
    if (!windows.empty())
        windows.front()->showNormal();
}

void AppDelegate::applicationDidBecomeActive(bool raiseWindow)
{
    if (XCODE_RUNNING_FOR_PREVIEWS())
        return;
    FinderSelection::shared().applicationDidBecomeActive();
    // The delay lets the activation finish first. The helper flag is read when the block runs and
    // not when it is posted.
    GCDAdditions::performBlockAfterTinyDelay([this, alive = std::weak_ptr(alive), raiseWindow] {
        if (alive.expired())
            return;
        QWidget* window =
            environment.windows.newQueryWindowIfNoneCurrentlyOpen(EntryPoints::shared().wasActivatedByHelper);
        // A null result is possible and leaves nothing to raise. showNormal() comes first because
        // raising alone does not restore a minimized window.
        if (raiseWindow && window) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    });
}

void AppDelegate::applicationDidResignActive()
{
    isActive = false;
    LogFunc("");
    // Holds for one activation only, so the next one does not count as the helper's unless the
    // flag is set again.
    EntryPoints::shared().wasActivatedByHelper = false;
}

// Ignores further requests while one is under way, such as a second quit while the alert is open
// or indexing is ending. Cancelling clears the flag; terminateLater leaves it set until the posted
// reply comes.
void AppDelegate::terminate()
{
    if (terminating)
        return;
    terminating = true;
    switch (applicationShouldTerminate()) {
    case TerminateReply::terminateNow:
        replyToApplicationShouldTerminate(true);
        break;
    case TerminateReply::terminateCancel:
        terminating = false;
        break;
    case TerminateReply::terminateLater:
        break;
    }
}

// Quits at once when nothing is being indexed. Otherwise only the first button quits, and any
// other answer keeps the program running with the indexing untouched.
AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    if (!environment.caches.isIndexing())
        return TerminateReply::terminateNow;
    auto alert = Alert::alert("Tarnivo is busy updating caches.", "Quit", "Keep Running", std::nullopt,
                              "If you quit Tarnivo now, the caches will only be partially updated, possibly "
                              "resulting in inaccurate search results.");
    if (Alert::runModal(*alert) != Alert::Response::first)
        return TerminateReply::terminateCancel;
    environment.caches.cancelAll();
    // The deadline is taken after the alert is answered, so the time spent reading it does not
    // shorten the wait.
    waitForIndexingToEnd(environment.clock->uptime() + secondsToDuration(indexingWaitSeconds));
    return TerminateReply::terminateLater;
}

// Checks once, then posts itself again after each poll interval, so the event loop keeps running
// meanwhile. The deadline is passed on unchanged, so polling does not extend it, and when it is
// reached the program quits even if indexing is still going on.
void AppDelegate::waitForIndexingToEnd(Clock::Uptime deadline)
{
    if (environment.caches.isIndexing() && environment.clock->uptime() < deadline) {
        MainQueue::postAfter(indexingPollSeconds, [this, alive = std::weak_ptr(alive), deadline] {
            if (!alive.expired())
                waitForIndexingToEnd(deadline);
        });
        return;
    }
    // Posted, so that the reply never comes inside applicationShouldTerminate.
    MainQueue::post([this, alive = std::weak_ptr(alive)] {
        if (!alive.expired())
            replyToApplicationShouldTerminate(true);
    });
}

// A refusal only makes terminate() usable again. Otherwise the cleanup runs to its end before the
// event loop is told to exit.
void AppDelegate::replyToApplicationShouldTerminate(bool shouldTerminate)
{
    if (!shouldTerminate) {
        terminating = false;
        return;
    }
    applicationWillTerminate();
    QCoreApplication::exit(0);
}

void AppDelegate::applicationWillTerminate()
{
    if (environment.mediaServer)
        environment.mediaServer->shutdown();
    LabelTagManager::shared().save();
    CompanionLoginItem::activateOrQuitHotKeyStatusMenuSupportApp(defaults(), environment.companion);
    // Saved before they are closed, since closing them first would leave no open windows to
    // record.
    environment.browserWindows.saveOpenWindows();
    environment.browserWindows.closeOpenWindows();
    ArchiveTempFiles::removeAll();
    GroupStore::shared().flush();
    // The generator's threads end with it, before the application object goes.
    ThumbnailLoading::install(nullptr);
    // Written only at an orderly end, so a run that breaks off before this does not set it.
    defaults().set(Preferences::keyText(Preferences::Keys::hasLaunchedBefore), true);
}

} // namespace tarnivo

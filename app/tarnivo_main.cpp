#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <QApplication>
#include <QStringList>

#include "actions/CopyContents.h"
#include "actions/Scripter.h"
#include "actions/ui/ClipboardContents.h"
#include "actions/ui/RenameDialog.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/AppServices.h"
#include "app/HelpWindow.h"
#include "app/PeerServiceDesktop.h"
#include "app/QueryWindows.h"
#include "app/SettingsWindow.h"
#include "app/TNScriptRunner.h"
#include "app/TarnivoApp.h"
#include "app/TerminationSignals.h"
#include "app/WhatsNew.h"
#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "content/Scrivlet.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchType.h"
#include "core/AppFolders.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/ui/ActivityWindowModern.h"
#include "core/ui/BandedScrollBarStyle.h"
#include "core/ui/ScrollingMenusStyle.h"
#include "core/ui/ErrorAlert.h"
#include "core/ui/QtMainQueue.h"
#include "inspector/HoverPreview.h"
#include "inspector/ui/TextPreviewWindow.h"
#include "network/media/MediaServer.h"
#include "platform/bookmarks/Security.h"
#include "platform/metadata/MetadataIndex.h"
#include "platform/net/ServiceAdvertiser.h"
#include "platform/recents/RecentlyUsedFiles.h"
#include "platform/tags/LabelTagManager.h"
#include "query/ScriptCatalog.h"
#include "shell/ui/ApplicationService.h"
#include "shell/ui/EntryPoints.h"
#include "shell/ui/LogWindowController.h"
#include "sidebar/GroupStore.h"
#include "sidebar/ui/GroupsWindow.h"
#include "window/ui/DiskActivityWindow.h"
#include "window/ui/FileBrowserWindow.h"
#include "window/ui/FolderChooser.h"
#include "window/ui/QueryWindowController.h"

using namespace tarnivo;

namespace {

// What "--help" and "--version" print.
void printInformation(ApplicationService::Information information)
{
    if (information == ApplicationService::Information::help)
        std::fputs(ApplicationService::usage().c_str(), stdout);
    else
        std::printf("Tarnivo %s\n", TarnivoApp::versionString().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // Help and the version need no display: answered before Qt is started (whose own options may
    // still stand in the arguments then, so anything else is judged once it has taken them).
    {
        const auto invocation =
            ApplicationService::parseArguments(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), {}, {});
        if (invocation)
            if (const auto* information = std::get_if<ApplicationService::Information>(&*invocation)) {
                printInformation(*information);
                return 0;
            }
    }
    const auto launchDate = std::chrono::system_clock::now();
    // Qt's FFmpeg media backend, which ships with Qt Multimedia itself, unless the user chose one.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // What the Settings window and every query window are made with; filled below before the launch
    // makes the first window.
    const auto settings = std::make_shared<SettingsWindow::Environment>();
    const auto queryWindows =
        std::make_shared<QueryWindowController::Environment>(AppServices::queryWindows(settings));
    // The script thread hands its work to the main queue: it outlives the application object, whose
    // end drops that work and so ends the script.
    TNScriptRunner scriptRunner({.targetWindowContentController = [queryWindows] {
        return QueryWindows::targetWindowContentController(queryWindows);
    }});
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName("Tarnivo");
        QApplication::setStyle(new ScrollingMenusStyle(new BandedScrollBarStyle));
        // Ties the windows to the installed desktop entry (its name and icon in the shell).
        QGuiApplication::setDesktopFileName("com.vantrelle.Tarnivo");
        QApplication::setWindowIcon(TarnivoApp::applicationIcon());
        // Closing the last window keeps the application; quitting is its own request.
        QApplication::setQuitOnLastWindowClosed(false);
        MainQueue::bind(std::make_shared<QtMainQueue>());

        std::vector<std::string> arguments;
        for (const QString& argument : QApplication::arguments().mid(1))
            arguments.push_back(argument.toStdString());
        const auto invocation = ApplicationService::parseArguments(arguments);
        if (!invocation) {
            std::fprintf(stderr, "tarnivo: %s\n", invocation.error().c_str());
            return 2;
        }
        if (const auto* information = std::get_if<ApplicationService::Information>(&*invocation)) {
            printInformation(*information);
            return 0;
        }
        const auto& request = std::get<ApplicationService::Request>(*invocation);
        const auto handOver = ApplicationService::claimOrHandOver(request, EntryPoints::shared());
        switch (handOver.outcome) {
        case ApplicationService::Outcome::handedOver:
            if (handOver.refusal.empty())
                return 0;
            std::fprintf(stderr, "tarnivo: %s\n", handOver.refusal.c_str());
            return 1;
        case ApplicationService::Outcome::failed:
            std::fprintf(stderr, "tarnivo: the running instance does not answer\n");
            return 1;
        case ApplicationService::Outcome::primary:
        case ApplicationService::Outcome::alone:
            break;
        }

        // Made here, off until its setting is on; the launch starts it and the quit stops it.
        MediaServer::Services media;
        media.http.advertiser = avahiServiceAdvertiser();
        // "Recent" knows what was opened lately from the desktop's list of recently used files and from
        // its metadata index, when there is one.
        media.sources.lastUsedDates = {
            [recent = std::make_shared<RecentlyUsedFiles>()](const std::filesystem::path& file) {
                return recent->lastUsedDate(file);
            },
            [index = MetadataIndex::shared()](const std::filesystem::path& file) {
                return index->lastUsedDate(file.string());
            }};
        const auto mediaServer = MediaServer::make(std::move(media));
        settings->mediaServer = mediaServer;
        // The commands and the Settings window share one view of the categories searched.
        const auto contentTypes = std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard());
        settings->contentTypes = contentTypes.get();
        const auto extraction = std::make_shared<ScrivletXPC>();
        // The Text Preview window's documents come whole from the extraction.
        TextPreviewWindow::Environment textPreview{
            .extract = [extraction](const std::string& path,
                                    const std::atomic<bool>& stop) -> std::optional<std::string> {
                const auto answer =
                    extraction->scrivlet(path, true, std::numeric_limits<std::int64_t>::max(), false, {}, {},
                                         std::nullopt, [&stop] { return stop.load(); });
                if (!answer.result)
                    return std::nullopt;
                return answer.result->allText(false).value_or(std::string());
            },
            .startup = [extraction] { extraction->startup(); }};
        // The hover preview's text comes from the same extraction, never with text recognition.
        queryWindows->hoverPreview = std::make_shared<HoverPreview>(HoverPreview::Environment{
            .hasText = [](const std::string& path) { return Scrivlet::canScrivletFrom(path, false); },
            .extract =
                [extraction](const std::string& path, std::int64_t maxLength) {
                    const auto answer = extraction->scrivlet(path, false, maxLength, false);
                    return answer.result ? answer.result->allText(false) : std::nullopt;
                }});
        const auto scripter = std::make_shared<Scripter>(Scripter::Environment{
            .folder = AppFolders::applicationScriptsDirectory(),
            .appendToLog = [](const std::string& text) { LogWindowController::show()->addToLogString(text); },
            .showError = [](const Error& error) { GuruMeditation::showErrorAlert(error); }});
        // What every file browser window is made with.
        const auto browsers = std::make_shared<FileBrowserWindow::Environment>();
        AppDelegate delegate(
            {.windows = QueryWindows::access(queryWindows),
             .browserWindows = {
                 .restoreOpenWindows = [browsers] { FileBrowserWindow::restoreOpenWindows(browsers); },
                 .saveOpenWindows = [browsers] { FileBrowserWindow::saveOpenWindows(*browsers); },
                 .closeOpenWindows = &FileBrowserWindow::closeAll,
                 .openDisksWindow = [browsers] { FileBrowserWindow::openDisksWindow(browsers); },
                 .openFolder =
                     [browsers](const std::string& folder, const std::vector<std::string>& selecting) {
                         FileBrowserWindow::open(browsers, folder)->selectItems(selecting);
                     },
                 .showDiskActivity = [browsers] { DiskActivityWindow::showTimelineWindow(browsers); }},
             .extraction = extraction,
             .contentTypes = contentTypes,
             .mediaServer = mediaServer,
             .settings = settings,
             .textPreview = std::move(textPreview),
             .startPeerService = [scripter] { startPeerService(scripter); },
             .launchDate = launchDate},
            scriptRunner);
        TerminationSignals termination([&delegate] { delegate.terminate(); });
        queryWindows->addApplicationMenus = [&delegate](QMenuBar& menuBar) {
            installAppMenus(menuBar, delegate);
        };
        browsers->addApplicationMenus = queryWindows->addApplicationMenus;
        queryWindows->windowWillAppear = [&delegate](QMainWindow& window) {
            WhatsNew::offer(window, delegate.defaults());
        };
        queryWindows->resultActions.openInWindow = [browsers](const std::string& folder) {
            FileBrowserWindow::open(browsers, folder);
        };
        queryWindows->resultActions.rename = &RenameDialog::show;
        queryWindows->showHelp = [](const std::string& file) { HelpWindow::show(file); };
        queryWindows->scripter = scripter;
        browsers->scripter = scripter;
        // Queries name and run the same scripts.
        ScriptCatalog::install(scripter);
        // The scripts folder is read again each time the application becomes active.
        scripter->update();
        QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app,
                         [scripter](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive)
                                 scripter->update();
                         });
        CopyContents copyContents({.request =
                                       [extraction](const std::filesystem::path& file, bool useOCR,
                                                    CopyContents::Progress progress, auto result) {
                                           extraction->copyContentsToClipboardImporter(
                                               file, useOCR, std::move(progress), std::move(result));
                                       },
                                   .writeClipboard = &writeContentsToClipboard});
        queryWindows->resultActions.copyContents = [&copyContents](const std::string& file, bool useOCR) {
            copyContents.copy(file, useOCR);
        };
        // The location menu lists the registry's caches; windows are made after the launch has made it.
        auto& location = queryWindows->location;
        location.caches = [] { return ContentIndex::locationViews(ContentIndexManager::shared().indexes()); };
        // The user's groups and granted folders, the program's one of each.
        location.groups = &GroupStore::shared();
        location.security = &Security::shared();
        // The inspector adds the tags it reads to the program's list of known tags.
        queryWindows->content.inspector.tags = &LabelTagManager::shared();
        location.showGroups = [caches = location.caches, groups = location.groups] {
            GroupsWindow::show(
                {.editor = {.store = groups, .caches = caches},
                 .chooseFolders = [] { return FolderChooser(GroupsWindow::shown()).chooseFolders({}); }});
        };
        location.isIndexingDisk = [](const std::string& disk) {
            return ContentIndexManager::shared().isIndexing(disk);
        };
        installActivityWindowHooks();
        delegate.launch();
        if (const auto refusal = ApplicationService::openInThisInstance(request, EntryPoints::shared());
            !refusal.empty())
            std::fprintf(stderr, "tarnivo: %s\n", refusal.c_str());
        status = QApplication::exec();
        endPeerService();
        // The server ends with this scope, not with the settings' environment, which outlives it.
        settings->mediaServer = nullptr;
        settings->contentTypes = nullptr;
        // The script runner keeps the windows' environment past this scope; what it reaches here goes now.
        queryWindows->resultActions.copyContents = nullptr;
        queryWindows->scripter = nullptr;
        queryWindows->hoverPreview = nullptr;
        browsers->scripter = nullptr;
        ScriptCatalog::install(nullptr);
        scriptRunner.stop();
        MainQueue::unbind();
    }
    return status;
}

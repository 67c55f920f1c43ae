/*
 * Adds the application's commands to one window's menu bar and carries out those that need a panel
 * or an alert. Commands that act on a query window look it up from the bar's own window when
 * chosen, so each bar serves the window it sits in. Other commands go through the delegate, which
 * the menu actions hold by reference and which must therefore outlive them. The View settings are
 * written to the defaults store and announced by a notification. Their titles and check marks are
 * read back from the store each time the menu opens, so the menus of several windows agree without
 * knowing of each other.
 */
#include "app/AppMenus.h"

#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>

#include "app/AccessoriesWindow.h"
#include "app/AppDelegate.h"
#include "app/HelpWindow.h"
#include "app/SettingsWindow.h"
#include "app/TarnivoApp.h"
#include "caches/index/ContentIndexManager.h"
#include "caches/ui/CacheViewerWindow.h"
#include "core/Preferences.h"
#include "core/ui/ActivityWindowModern.h"
#include "core/ui/Alert.h"
#include "inspector/ui/AdvancedInfoWindow.h"
#include "inspector/ui/TextPreviewWindow.h"
#include "platform/desktop/ui/Workspace.h"
#include "platform/types/TypeRegistry.h"
#include "protocol/ContainerBrowser.h"
#include "shell/ui/LogWindowController.h"
#include "sidebar/ui/HistoryMenuController.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/QueryWindowController.h"

#include <system_error>

namespace tarnivo {

namespace {

// The window's View menu, else a new one at the end.
QMenu* viewMenu(QMenuBar& menuBar)
{
    // The match is on the exact visible title, so a menu titled "&View" would not be found and a
    // second one would be added. The first caller may create the menu; the next one then finds it
    // here.
    for (QAction* menu : menuBar.actions())
        if (menu->menu() && menu->text() == "View")
            return menu->menu();
    return menuBar.addMenu("View");
}

// View > Text Size: one item per size of the results list, the stored one checked whenever it opens.
void addTextSizeMenu(QMenuBar& menuBar, DefaultsStore& defaults)
{
    QMenu* sizes = viewMenu(menuBar)->addMenu("Text Size");
    // Ten items, 9 to 18. Each keeps its size as action data, which the check marks below are
    // compared with.
    for (int size = 9; size <= 18; ++size) {
        QAction* item = sizes->addAction(QString::number(size), [&defaults, size] {
            // Stored before the notification, so that whoever reads the preference in answer to it
            // finds the new size.
            defaults.set(Preferences::keyText(Preferences::Keys::listTextSize), size);
            Preferences::PostDidChangeNotification();
        });
        item->setCheckable(true);
        item->setData(size);
    }
    // The items are in no exclusive group and a checkable action toggles itself when chosen, so
    // the marks are recomputed at each opening. With 12 stored, only "12" is checked; a stored
    // size outside 9 to 18 leaves every item unchecked.
    QObject::connect(sizes, &QMenu::aboutToShow, sizes, [sizes, &defaults] {
        const auto stored = Preferences::integer(Preferences::Keys::listTextSize, defaults);
        for (QAction* item : sizes->actions())
            item->setChecked(item->data().toLongLong() == stored);
    });
}

// View > the sidebar switch: its title says what choosing it does.
void addSidebarSwitch(QMenuBar& menuBar, DefaultsStore& defaults)
{
    QMenu* view = viewMenu(menuBar);
    const auto key = Preferences::keyText(Preferences::Keys::sidebarShouldShowSidebar);
    QAction* sidebar = view->addAction("Hide Sidebar", [&defaults, key] {
        // Flips the stored value, not what the title says, so a change made from another window's
        // menu is taken into account.
        defaults.set(key, !defaults.boolValue(key));
        Preferences::PostDidChangeNotification();
    });
    sidebar->setObjectName("sidebarSwitch");
    // The window's inspector switch follows the sidebar's.
    if (QAction* inspector = view->findChild<QAction*>("showInspector")) {
        // Removing an action from a menu does not delete it, so adding it again just moves it to
        // the end, behind the sidebar switch. The window must have put it in the menu before this
        // runs.
        view->removeAction(inspector);
        view->addAction(inspector);
    }
    QObject::connect(view, &QMenu::aboutToShow, sidebar, [sidebar, &defaults, key] {
        sidebar->setText(defaults.boolValue(key) ? "Hide Sidebar" : "Show Sidebar");
    });
}

// "*.zip *.tar ..." of the archives the readers browse.
QString archiveNameFilter()
{
    QStringList patterns;
    // A type without a declaration is left out. Types that share an extension would repeat its
    // pattern, hence the removal of duplicates below.
    for (const auto& type : ContainerBrowsers::browsableContentTypes())
        if (const auto declaration = TypeRegistry::shared().declaration(type))
            for (const auto& extension : declaration->filenameExtensions)
                patterns << "*." + QString::fromStdString(extension);
    patterns.removeDuplicates();
    return "Archives (" + patterns.join(' ') + ")";
}

// The archive chosen in the panel is browsed in the query window whose menu was used, else in the
// main one (made when none is open).
void viewContentsFromPanel(QMenuBar& menuBar, const QueryWindowAccess& windows)
{
    // Null from the start when the bar's window is not a query window, and null again if that
    // window is destroyed before a file is chosen.
    QPointer<QueryWindowController> remembered = dynamic_cast<QueryWindowController*>(menuBar.window());
    auto* panel = new QFileDialog(menuBar.window(), "Choose an archive (zip or tar) to browse.");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName("viewContentsPanel");
    // Qt wants this option set before the dialog's other properties, so it precedes the file mode,
    // label and filter.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setLabelText(QFileDialog::Accept, "View Contents");
    panel->setNameFilter(archiveNameFilter());
    QObject::connect(panel, &QFileDialog::fileSelected, [remembered, &windows](const QString& file) {
        // The fallback runs only once a file has been chosen, so cancelling the panel opens no
        // window. It may answer null, in which case nothing is browsed.
        auto* window =
            remembered
                ? remembered.data()
                : dynamic_cast<QueryWindowController*>(windows.newQueryWindowIfNoneCurrentlyOpen(false));
        if (window)
            window->windowContentController()->browsing().showContainer(file.toStdString());
    });
    // Returns at once; the choice arrives later through the signal. The window access is captured
    // by reference and so must still exist then, which holds for the one kept in the delegate.
    panel->open();
}

// Several files, hidden ones shown: each gets its Advanced Info window, in the panel's order.
void advancedInfoFromPanel(QMenuBar& menuBar)
{
    auto* panel = new QFileDialog(menuBar.window(), "Show Advanced Info");
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName("advancedInfoPanel");
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFiles);
    // Adds hidden files to the panel's existing filter instead of replacing it.
    panel->setFilter(panel->filter() | QDir::Hidden);
    QObject::connect(panel, &QFileDialog::filesSelected, [](const QStringList& files) {
        for (const auto& file : files)
            AdvancedInfoWindow::show(file.toStdString());
    });
    panel->open();
}

} // namespace

void showCrashReports(const std::filesystem::path& folder)
{
    std::error_code error;
    // With the error code, a folder that cannot be examined leads to the alert instead of an
    // exception.
    if (std::filesystem::is_directory(folder, error)) {
        Workspace::open(folder);
        return;
    }
    auto box = Alert::alert("Crash Reports folder not found", "OK", std::nullopt, std::nullopt,
                            "The folder at " + folder.string() + " does not exist on this computer.");
    Alert::runModal(*box);
}

void installAppMenus(QMenuBar& menuBar, AppDelegate& delegate)
{
    // Built apart from the bar and put in front at the end. The window's own menus must already be
    // there for File to come before them and Window and Help after.
    auto* file = new QMenu("File", &menuBar);
    file->addAction("New Window", QKeySequence::New,
                    [&delegate] { delegate.queryWindows().newQueryWindow(); });
    file->addAction("New Disks Window", [&delegate] { delegate.browserWindows().openDisksWindow(); });
    file->addSeparator();
    file->addAction("Export Results…", [&menuBar] {
        if (auto* window = dynamic_cast<QueryWindowController*>(menuBar.window()))
            window->exportSearchResultsAction();
    })->setObjectName("exportResults");
    file->addAction("Search Inside Folder for Text…",
                    [&menuBar] {
                        if (auto* window = dynamic_cast<QueryWindowController*>(menuBar.window()))
                            window->windowContent().searchInsideFolderForTextAction();
                    })
        ->setObjectName("searchInsideFolderForText");
    file->addAction("View Contents…",
                    [&menuBar, &delegate] { viewContentsFromPanel(menuBar, delegate.queryWindows()); });
    file->addAction("Show Advanced Info…", [&menuBar] { advancedInfoFromPanel(menuBar); });
    file->addSeparator();
    file->addAction("Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma),
                    [&delegate] { SettingsWindow::show(delegate.settings()); })
        ->setMenuRole(QAction::PreferencesRole);
    file->addAction("Favorite Folders…", [&delegate] { SettingsWindow::showFavorites(delegate.settings()); });
    // The item gets no handler here; the window's history controller takes it over. Other windows
    // have no such item.
    if (auto* query = dynamic_cast<QueryWindowController*>(menuBar.window()))
        query->historyMenuController().setClearHistoryMenuItem(file->addAction("Clear History"));
    file->addSeparator();
    file->addAction("Quit", QKeySequence::Quit, [&delegate] { delegate.terminate(); })
        ->setMenuRole(QAction::QuitRole);
    // With an empty bar, value(0) is null and the menu is simply appended.
    menuBar.insertMenu(menuBar.actions().value(0), file);

    auto* window = menuBar.addMenu("Window");
    window->addAction("Activity", [] { ActivityWindowModern::show(true); });
    window->addAction("Disk Activity", [&delegate] { delegate.browserWindows().showDiskActivity(); });
    window->addAction("Cache Viewer", [] {
        // A function is passed, not a list, so the indexes are fetched when the viewer asks for
        // them.
        CacheViewerWindow::show([] { return ContentIndexManager::shared().indexes(); });
    });
    window->addAction("Log", [] { LogWindowController::show(); });
    window->addAction("Accessories", [] { AccessoriesWindow::show(); });
    // The "none" entry gets no item. The identifier is copied into the handler because the loop's
    // reference does not last until the item is chosen.
    for (const auto& accessory : AccessoriesWindow::accessories())
        if (accessory.identifier != "none")
            window->addAction(accessory.title,
                              [identifier = accessory.identifier] { AccessoriesWindow::show(identifier); });
    window->addAction("Show Text Preview", [&delegate] { TextPreviewWindow::show(delegate.textPreview()); });

    // If the window has no View menu, this call creates it after Window, and the Text Size call
    // then reuses it.
    addSidebarSwitch(menuBar, delegate.defaults());
    addTextSizeMenu(menuBar, delegate.defaults());

    if (LogWindowController::isPreReleaseBuild) {
        auto* debug = menuBar.addMenu("Debug");
        debug->addAction("Show Crash Reports", [] { showCrashReports(crashReportsFolder); });
    }

    auto* help = menuBar.addMenu("Help");
    help->addAction("Tarnivo Help", QKeySequence::HelpContents, [] { HelpWindow::show(); });
    help->addAction("Release Notes", [] { HelpWindow::show(HelpWindow::releaseNotesFile); });
    help->addAction("About Tarnivo",
                    [&menuBar] {
                        QMessageBox::about(menuBar.window(), "About Tarnivo",
                                           QString::fromStdString(
                                               "Tarnivo\n" + aboutVersionText(TarnivoApp::versionString(),
                                                                              TarnivoApp::buildNumber())));
                    })
        ->setMenuRole(QAction::AboutRole);
}

std::string aboutVersionText(const std::string& version, const std::string& build)
{
    // Version "2.1" with build "340" gives "Version 2.1 (340 - Direct Download)"; with an empty
    // build it gives "Version 2.1".
    if (build.empty())
        return "Version " + version;
    return "Version " + version + " (" + build + " - Direct Download)";
}

} // namespace tarnivo

/*
 * Drives the application's commands through their menu items and checks the windows, stored
 * settings and notifications that follow. Most tests build an AppDelegate from the fixture's
 * store, let installAppMenus fill a menu bar, look an action up by its title and trigger it. Many
 * of the windows opened are shared instances that outlive a single test body, so a test closes
 * what it opened. Query windows also need their deferred deletion run before the fixture's store
 * goes. State a menu works out as it opens is refreshed by sending aboutToShow by hand, since no
 * menu is really shown.
 */
#include "app/AppMenus.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <fstream>

#include <QPointer>
#include <QTest>

#include "app/AccessoriesWindow.h"
#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/HelpWindow.h"
#include "app/QueryWindows.h"
#include "app/SettingsWindow.h"
#include "app/WhatsNew.h"
#include "content/search/ArchiveBrowsers.h"
#include "core/NotificationCenter.h"
#include "core/Preferences.h"
#include "core/ui/ActivityWindowModern.h"
#include "inspector/ui/AdvancedInfoWindow.h"
#include "inspector/ui/PreviewPanel.h"
#include "platform/bookmarks/Security.h"
#include "platform/desktop/ui/Workspace.h"
#include "platform/tags/FileTags.h"
#include "platform/tags/LabelTagManager.h"
#include "platform/vision/ImageClassifier.h"
#include "query/ui/AppleMLShowCategoriesVC.h"
#include "shell/ui/LogWindowController.h"
#include "sidebar/GroupStore.h"
#include "sidebar/HistoryController.h"
#include "sidebar/ui/GroupsWindow.h"
#include "sidebar/ui/SavedSearchesManageWC.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/content_search/ArchiveFixtures.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "window/ExamplesViewModel.h"
#include "window/ui/DiskActivityWindow.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {
namespace {

// Members are destroyed in reverse order, so the folder outlives the store whose file lies in it,
// and the store outlives the groups, security and tags built on it. Keep that order when adding a
// member.
class AppMenusTest : public test::WidgetsTest {
  protected:
    // Looks one level deep, through the menus directly on the bar, and returns the first action
    // whose text matches exactly. An action that opens a submenu, such as Text Size, is found by
    // its own title, but the items inside it are not. Titles that change, like Hide Sidebar and
    // Show Sidebar, must be looked up by the text they have at that moment.
    QAction* item(QMenuBar& bar, const QString& title)
    {
        for (QAction* menu : bar.actions())
            if (menu->menu())
                for (QAction* action : menu->menu()->actions())
                    if (action->text() == title)
                        return action;
        // ADD_FAILURE records the miss and carries on, since an ASSERT macro cannot be used in a
        // function that returns a value. Callers that use the result directly rely on the title
        // being there.
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    test::ScopedRunLoop runLoop;
    TNScriptRunner scriptRunner{{}};
    GroupStore groups{store};
    Security security{store};
    LabelTagManager tags{store, tagNames};
    // What the test's Settings and query windows are made with.
    const std::shared_ptr<const SettingsWindow::Environment> settings =
        std::make_shared<SettingsWindow::Environment>(
            SettingsWindow::Environment{.defaults = &store, .companionChanged = [] {}});
    // The initializer takes the addresses of store, groups, security and tags, so this member has
    // to come after them. The environment itself is not const because a test may refill it before
    // making a window.
    const std::shared_ptr<QueryWindowController::Environment> windows = [this] {
        auto made = std::make_shared<QueryWindowController::Environment>();
        made->defaults = &store;
        made->location.groups = &groups;
        made->location.security = &security;
        made->content.inspector.tags = &tags;
        return made;
    }();
};

TEST_F(AppMenusTest, EveryQueryWindowCarriesTheApplicationsCommandsAroundItsOwnMenus)
{
    const auto browsers = std::make_shared<FileBrowserWindow::Environment>();
    const DiskActivityWindow::Environment watched{
        .sources = FSEventStream::Sources{.trees = {folder.path.string()}, .fileSystemsAllowed = false}};
    // The showDiskActivity callback holds browsers and watched by reference, so both are declared
    // before the delegate and outlive it.
    AppDelegate delegate(
        {.windows = QueryWindows::access(windows),
         .browserWindows = {.showDiskActivity =
                                [&] { DiskActivityWindow::showTimelineWindow(browsers, watched); }},
         .defaults = &store,
         .settings = settings},
        scriptRunner);
    // The bar already has a View menu, as a window's own bar would. The expected order shows File
    // placed in front of it, Window and Help after it, and no second View.
    QMenuBar bar;
    bar.addMenu("View");
    installAppMenus(bar, delegate);
    QStringList menus;
    for (QAction* menu : bar.actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"File", "View", "Window", "Help"}));
    EXPECT_EQ(item(bar, "New Window")->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(item(bar, "Quit")->shortcut(), QKeySequence(QKeySequence::Quit));

    item(bar, "New Window")->trigger();
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u);
    item(bar, "Activity")->trigger();
    ASSERT_NE(ActivityWindowModern::instance(), nullptr);
    // Activity, Disk Activity and the help window are closed as soon as they are checked, so that
    // none is left over at the end. The Log window is only checked for existence, because it lives
    // for the whole run.
    ActivityWindowModern::instance()->close();
    item(bar, "Log")->trigger();
    EXPECT_NE(LogWindowController::existing(), nullptr);
    item(bar, "Disk Activity")->trigger();
    ASSERT_NE(DiskActivityWindow::shared(), nullptr);
    DiskActivityWindow::shared()->close();
    item(bar, "Accessories")->trigger();
    ASSERT_NE(AccessoriesWindow::shared(), nullptr);
    EXPECT_TRUE(AccessoriesWindow::shared()->isVisible());
    AccessoriesWindow::closeShared();
    EXPECT_EQ(item(bar, "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    item(bar, "Settings…")->trigger();
    ASSERT_NE(SettingsWindow::shared(), nullptr);
    SettingsWindow::closeShared();
    EXPECT_EQ(item(bar, "Tarnivo Help")->shortcut(), QKeySequence(QKeySequence::HelpContents));
    item(bar, "Tarnivo Help")->trigger();
    ASSERT_NE(HelpWindow::shared(), nullptr);
    // An open help window keeps its selection when asked for another document. Without this close,
    // Release Notes would leave the earlier document selected and the check on the current item
    // would fail.
    HelpWindow::shared()->close();
    item(bar, "Release Notes")->trigger();
    ASSERT_NE(HelpWindow::shared(), nullptr);
    EXPECT_EQ(HelpWindow::shared()->list()->currentItem()->text(), "Release Notes");
    HelpWindow::shared()->close();
    item(bar, "Quit")->trigger();
    EXPECT_TRUE(store.boolValue("hasLaunchedBefore"));

    QueryWindowController::allQueryWindows().front()->close();
    // The window leaves the list of query windows before the object itself is deleted, so an empty
    // list alone does not mean that its observers are gone.
    runUntil([] { return QueryWindowController::allQueryWindows().empty(); });
    // The closed window goes now, and with it its observers of this test's store.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A classifier that only names its labels, for the categories window.
struct Labels : ImageClassifier {
    std::optional<ImageClassification> classify(const std::string&) const override { return {}; }
    std::vector<std::string> knownLabels() const override { return {"dog"}; }
};

// Matches the exact title among visible top-level widgets, so a window that was closed but not yet
// deleted does not count. Null means not shown yet, which lets the caller poll it.
QWidget* shownWindowTitled(const QString& title)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == title)
            return window;
    return nullptr;
}

// Every window closes with the desktop's close key, as its title bar's button closes it, and leaves
// the other windows open; a query window closes from its query field too.
TEST_F(AppMenusTest, EveryWindowClosesWithTheCloseKey)
{
    // Disk Activity is a folder window's kind, which its own tests close; the Log window, which lives
    // for the run, is closed with the key by its own test.
    const auto browsers = std::make_shared<FileBrowserWindow::Environment>();
    // Only the folder window callback is supplied here. It captures browsers by reference, and the
    // same environment serves the folder opened directly in the cases below.
    AppDelegate delegate(
        {.windows = QueryWindows::access(windows),
         .browserWindows = {.openDisksWindow = [&] { FileBrowserWindow::openDisksWindow(browsers); }},
         .defaults = &store,
         .settings = settings},
        scriptRunner);
    QMenuBar bar;
    bar.addMenu("View");
    installAppMenus(bar, delegate);
    item(bar, "New Window")->trigger();
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u);
    // A QPointer, because the last case closes this window: it turns null when the object is
    // deleted, where a plain pointer would dangle in the checks after the loop body.
    const QPointer<QueryWindowController> query = QueryWindowController::allQueryWindows().front();
    // The lookup is put off until the case runs. The returned function keeps the title as a bare
    // pointer, which is fine for the string literals passed here but not for a temporary string.
    const auto menu = [&](const char* title) { return [this, &bar, title] { item(bar, title)->trigger(); }; };
    const auto inside = folder.path / "inside";
    std::filesystem::create_directory(inside);
    const auto file = folder.path / "file.txt";
    std::ofstream(file) << "x";
    const auto classifierBefore =
        std::exchange(AppleMLShowCategoriesVC::makeClassifier, [] { return std::make_shared<Labels>(); });
    // Numbered after the windows of the tests before.
    const QString queryTitle = query->windowTitle();

    // Order matters only for the last entry: the query window must come at the end, since the
    // Preview and What's New cases use it and the loop checks that it is still visible after each
    // other window closes.
    const struct {
        QString title;
        std::function<void()> open;
    } cases[] = {
        {"Activity", menu("Activity")},
        {"Cache Viewer", menu("Cache Viewer")},
        {"Accessories", menu("Accessories")},
        {"Text Preview", menu("Show Text Preview")},
        {"Settings", menu("Settings…")},
        {"Tarnivo Help", menu("Tarnivo Help")},
        {"Disks", menu("New Disks Window")},
        {"inside", [&] { FileBrowserWindow::open(browsers, inside.string()); }},
        {"file.txt", [&] { AdvancedInfoWindow::show(file.string()); }},
        {"Manage Searches", [&] { SavedSearchesManageWC::showSavedSearchesManageWindow(store); }},
        {"Groups", [&] { GroupsWindow::show({.editor = {.store = &groups, .defaults = &store}}); }},
        {"Image Recognition Categories", [] { AppleMLShowCategoriesVC::show(); }},
        {"Preview",
         [&] {
             // The panel is tied to the query window and given an empty selection, which is enough
             // to show it under its plain title.
             PreviewPanel::toggle(
                 {.window = query.data(), .selectedRows = [] { return std::vector<UINode::Ptr>{}; }});
         }},
        {"What's New", [&] { WhatsNew::offer(*query, store); }},
        {queryTitle, [&] { query->windowContent().queryTextFieldsVC().searchInput()->setFocus(); }},
    };
    for (const auto& window : cases) {
        SCOPED_TRACE(window.title.toStdString());
        window.open();
        QPointer<QWidget> shown;
        // Each poll first drains the run loop, so that work queued there has a chance to run
        // before the window is looked for. The assignment inside the condition keeps the window
        // that was found.
        runUntil([&] {
            runLoop.loop->runUntilIdle();
            return (shown = shownWindowTitled(window.title)) != nullptr;
        });
        ASSERT_TRUE(shown);
        shown->activateWindow();
        // QApplication::focusWidget reports the focus of the active window, so the key must wait
        // for the activation to take effect.
        runUntil([&] { return QApplication::activeWindow() == shown; });
        QWidget* keyboard = QApplication::focusWidget();
        // The key goes to the focused widget if it belongs to this window and otherwise to the
        // window itself. In the last case that is the query's text field, which shows that the
        // field does not swallow Ctrl+W.
        QTest::keyClick(keyboard && keyboard->window() == shown ? keyboard : shown.data(), Qt::Key_W,
                        Qt::ControlModifier);
        // Windows may be deleted on closing or merely hidden, and either counts as closed. The
        // QPointer makes the first test valid after deletion.
        runUntil([&] { return !shown || !shown->isVisible(); });
        if (window.title != queryTitle) {
            EXPECT_TRUE(query && query->isVisible()) << "the query window stays";
        }
    }
    EXPECT_TRUE(QueryWindowController::allQueryWindows().empty());

    // A shared accessories window left behind would fail the test of an accessory's item, which
    // expects none at its start.
    AccessoriesWindow::closeShared();
    AppleMLShowCategoriesVC::makeClassifier = classifierBefore;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AppMenusTest, AQueryWindowsFileMenuClearsTheHistoryWhileItIsKeptAndItsHintOpensTheSettings)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    *windows = AppServices::queryWindows(settings);
    // The assignment above replaced the whole environment, including what the fixture had set.
    // These pointers are put back before a window is made, so that it works on this test's store
    // and not on whatever queryWindows filled in.
    windows->defaults = &store;
    windows->location.groups = &groups;
    windows->location.security = &security;
    windows->content.inspector.tags = &tags;
    // The window calls this to add the commands to its own menu bar. The delegate is held by
    // reference, so the window has to be closed before the test ends.
    windows->addApplicationMenus = [&delegate](QMenuBar& bar) { installAppMenus(bar, delegate); };
    auto* window = QueryWindowController::newQueryWindow(windows);
    QAction* clear = item(*window->menuBar(), "Clear History");
    ASSERT_NE(clear, nullptr);
    // The action's parent is the menu it sits in, which gives access to that menu's aboutToShow
    // signal.
    auto* file = qobject_cast<QMenu*>(clear->parent());
    ASSERT_NE(file, nullptr);
    store.set("historyEnabled", false);
    // Whether Clear History is enabled is brought up to date as the menu opens, so each change of
    // the store is followed by this signal before the check.
    emit file->aboutToShow();
    EXPECT_FALSE(clear->isEnabled());
    store.set("historyEnabled", true);
    // History has to be on and hold something for this step: the saved item is what the command
    // must remove.
    HistoryController::save(store, {HistoryItem::withQuery("kept")});
    emit file->aboutToShow();
    // An ASSERT, because triggering a disabled action does nothing and the check on the emptied
    // history would then fail for a misleading reason.
    ASSERT_TRUE(clear->isEnabled());
    clear->trigger();
    EXPECT_TRUE(HistoryController::load(store).empty());

    // The hint of the History menu, with history off, leads to the General settings.
    windows->showHistoryPreferences();
    ASSERT_NE(SettingsWindow::shared(), nullptr);
    EXPECT_EQ(SettingsWindow::shared()->selectedTitle(), "General");
    // The View menu's column settings open on their pane.
    QAction* columns = item(*window->menuBar(), "Column Settings…");
    ASSERT_NE(columns, nullptr);
    // The Settings window is still open on General, so this also shows that the command switches
    // the pane of an open window.
    columns->trigger();
    EXPECT_EQ(SettingsWindow::shared()->selectedTitle(), "Columns");
    SettingsWindow::closeShared();

    window->close();
    runUntil([] { return QueryWindowController::allQueryWindows().empty(); });
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AppMenusTest, TextSizeStoresTheChosenSizeAndChecksOnlyTheStoredOne)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    QMenuBar bar;
    installAppMenus(bar, delegate);
    QMenu* sizes = item(bar, "Text Size")->menu();
    ASSERT_NE(sizes, nullptr);
    int posts = 0;
    // The callback counts into a local by reference, so it must be removed before the test
    // returns. The count shows that choosing a size announces the change exactly once.
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        Preferences::DidChangeNotification, [&](const Notification&) { ++posts; });
    // Refreshes the checkmarks as opening the menu would, then joins the texts of the checked
    // items. One checked size gives "14", two would give a list with a comma, and none gives an
    // empty string.
    auto checked = [&] {
        sizes->aboutToShow();
        QStringList on;
        for (QAction* size : sizes->actions())
            if (size->isChecked())
                on << size->text();
        return on.join(",").toStdString();
    };
    for (QAction* size : sizes->actions())
        if (size->text() == "14")
            size->trigger();
    EXPECT_EQ(test::readBack(store).integer("listTextSize"), 14);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(checked(), "14");
    // 25 is not among the sizes offered, so no item is checked: the menu does not fall back to the
    // nearest size or keep the mark on 14.
    store.set("listTextSize", 25);
    EXPECT_EQ(checked(), "");
    NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(AppMenusTest, TheSidebarSwitchSaysWhatItDoesAndTellsTheWindows)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    QMenuBar bar;
    installAppMenus(bar, delegate);
    QAction* sidebar = item(bar, "Hide Sidebar");
    ASSERT_NE(sidebar, nullptr);
    // The item's text is settled when its menu is about to show, so the menu is needed as well as
    // the action.
    QMenu* view = qobject_cast<QMenu*>(sidebar->parent());
    ASSERT_NE(view, nullptr);
    int posts = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        Preferences::DidChangeNotification, [&](const Notification&) { ++posts; });
    // Written straight to the store, so the item must read the stored value when the menu opens
    // and not remember its own last state.
    store.set("sidebarShouldShowSidebar", false);
    view->aboutToShow();
    EXPECT_EQ(sidebar->text(), "Show Sidebar");
    sidebar->trigger();
    EXPECT_TRUE(test::readBack(store).boolValue("sidebarShouldShowSidebar"));
    // The observer was already in place when the store was written directly, so the count of 1
    // covers that write and the trigger together.
    EXPECT_EQ(posts, 1);
    view->aboutToShow();
    EXPECT_EQ(sidebar->text(), "Hide Sidebar");
    NotificationCenter::defaultCenter().removeObserver(observer);
}

// An accessory's item opens the window, closed or not, on that accessory.
TEST_F(AppMenusTest, AnAccessorysItemOpensTheWindowOnIt)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    QMenuBar bar;
    installAppMenus(bar, delegate);
    // The first half tests making the window, so none may be left from an earlier test.
    ASSERT_EQ(AccessoriesWindow::shared(), nullptr);
    item(bar, "Audio Player")->trigger();
    ASSERT_NE(AccessoriesWindow::shared(), nullptr);
    EXPECT_TRUE(AccessoriesWindow::shared()->isVisible());
    EXPECT_EQ(AccessoriesWindow::shared()->popup()->currentData().toString(), "audioPlayer");
    // Moves the choice away before closing. Otherwise the second trigger would pass just by
    // showing the window with its old accessory.
    AccessoriesWindow::shared()->pick("none");
    AccessoriesWindow::shared()->close();
    item(bar, "Audio Player")->trigger();
    EXPECT_TRUE(AccessoriesWindow::shared()->isVisible());
    EXPECT_EQ(AccessoriesWindow::shared()->popup()->currentData().toString(), "audioPlayer");
    AccessoriesWindow::closeShared();
}

// The examples card's tips send the user to menu items that exist.
TEST_F(AppMenusTest, EveryTipNamesAMenuItemThereIs)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    QMenuBar bar;
    installAppMenus(bar, delegate);
    auto tips = ExamplesViewModel::tips();
    // This tip is not part of tips(), so it is added to have its menu path checked too.
    tips.push_back(ExamplesViewModel::cacheViewerTip());
    int named = 0;
    for (const auto& tip : tips) {
        const auto at = tip.find(" -> ");
        // Tips without an arrow name no menu item, and those with "Settings ->" lead into the
        // Settings window, which is not a menu on this bar.
        if (at == std::string::npos || tip.find("Settings ->") != std::string::npos)
            continue;
        // The menu is the single word before the arrow and the title is all that follows it. For
        // "Open Window -> Log." the arrow is found at 11, the space before the word at 4, so the
        // menu is the 6 characters from 5, "Window", and the title starts at 15 as "Log." before
        // its full stop is cut. If the tip begins with the menu, rfind gives npos and adding 1
        // wraps to 0.
        const auto menuStart = tip.rfind(' ', at - 1) + 1;
        const auto menu = QString::fromStdString(tip.substr(menuStart, at - menuStart));
        auto title = QString::fromStdString(tip.substr(at + 4));
        title.chop(1); // the full stop
        QMenu* found = nullptr;
        for (QAction* entry : bar.actions())
            if (entry->text() == menu)
                found = entry->menu();
        ASSERT_NE(found, nullptr) << tip;
        QStringList titles;
        for (QAction* action : found->actions())
            titles << action->text();
        EXPECT_TRUE(titles.contains(title)) << tip;
        ++named;
    }
    // Guards against a change in the tips' wording that would make the loop skip them all and pass
    // without checking anything.
    EXPECT_GE(named, 3);
}

TEST(AppMenus, AboutShowsTheVersionWithTheBuildNumber)
{
    EXPECT_EQ(aboutVersionText("1.42.0", "14200"), "Version 1.42.0 (14200 - Direct Download)");
    // With no build number the whole bracket is left out, not shown empty.
    EXPECT_EQ(aboutVersionText("1.42.0", ""), "Version 1.42.0");
}

TEST_F(AppMenusTest, OnlyAPreReleaseBuildHasTheDebugMenu)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    // Builds a new bar on each call, because the flag is read while the menus are installed and a
    // bar filled earlier would not show the change.
    const auto menus = [&] {
        QMenuBar bar;
        installAppMenus(bar, delegate);
        QStringList titles;
        for (QAction* menu : bar.actions())
            titles << menu->text();
        return titles;
    };
    EXPECT_FALSE(menus().contains("Debug"));
    LogWindowController::isPreReleaseBuild = true;
    EXPECT_TRUE(menus().contains("Debug"));
    // The flag is static, so it is set back for the tests that expect the normal four menus.
    LogWindowController::isPreReleaseBuild = false;
}

// The crash reports open in the file manager; a missing folder, or a file in its place, is told.
TEST_F(AppMenusTest, CrashReportsOpenTheirFolderOrSayItIsMissing)
{
    std::vector<std::string> opened;
    // The opener records paths instead of starting a file manager. It refers to the local vector,
    // so it is reset before the test ends.
    Workspace::setOpener([&](const std::filesystem::path& file) { opened.push_back(file.string()); });
    showCrashReports(folder.path);
    EXPECT_EQ(opened, std::vector<std::string>{folder.path.string()});

    // Answers the alerts that the next two calls raise and keeps their texts in seen. It is made
    // only after the first call, which is expected to raise none.
    test::AlertAnswerer answerer("OK");
    const auto file = folder.path / "coredump";
    std::ofstream(file) << "x";
    // One path is a regular file and the other does not exist. Both must give the alert, and
    // neither may reach the opener, whose count stays at 1.
    for (const auto& missing : {file, folder.path / "absent"})
        showCrashReports(missing);
    Workspace::setOpener(nullptr);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(answerer.seen, (std::vector<std::string>(2, "Crash Reports folder not found")));
}

// An archive chosen in the panel is browsed in a query window, made when none is open; a cancelled
// panel changes nothing.
TEST_F(AppMenusTest, ViewContentsBrowsesTheArchiveChosenInThePanel)
{
    AppDelegate delegate({.windows = QueryWindows::access(windows), .defaults = &store}, scriptRunner);
    QMenuBar bar;
    installAppMenus(bar, delegate);
    // Triggers the command and waits for its panel, which may be the active modal widget or a
    // named child of the bar. The callers check for null before using it.
    const auto panel = [&] {
        item(bar, "View Contents…")->trigger();
        QFileDialog* shown = nullptr;
        runUntil([&] { return (shown = QApplication::activeModalWidget()
                                            ? qobject_cast<QFileDialog*>(QApplication::activeModalWidget())
                                            : bar.findChild<QFileDialog*>("viewContentsPanel")) != nullptr; });
        return shown;
    };
    QFileDialog* cancelled = panel();
    ASSERT_NE(cancelled, nullptr);
    EXPECT_EQ(cancelled->labelText(QFileDialog::Accept), "View Contents");
    EXPECT_EQ(cancelled->fileMode(), QFileDialog::ExistingFile);
    cancelled->reject();
    EXPECT_TRUE(QueryWindowController::allQueryWindows().empty());

    QFileDialog* chosen = panel();
    ASSERT_NE(chosen, nullptr);
    // The archive browsers are registered before the file is chosen, so that one is there to open
    // it.
    ArchiveBrowsers::registerAll();
    const auto archive = folder.path / "a.tar";
    // The temporary stream is destroyed at the end of the statement, so the archive is flushed and
    // closed before the panel reports it.
    std::ofstream(archive, std::ios::binary) << test::tarWith({{.name = "inside.txt", .data = "hello"}});
    // Emits the panel's signal directly in place of a user's choice.
    chosen->fileSelected(QString::fromStdString(archive.string()));
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u);
    const auto& browsing = QueryWindowController::allQueryWindows()
                               .front()
                               ->windowContentController()
                               ->browsing()
                               .browseContext();
    // The archive is browsed as a container under its own path; no search is started for it.
    EXPECT_EQ(browsing.kind, BrowseContext::Kind::container);
    EXPECT_EQ(browsing.url, archive.string());
    QueryWindowController::allQueryWindows().front()->close();
    runUntil([] { return QueryWindowController::allQueryWindows().empty(); });
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AppMenusTest, ShowAdvancedInfoOpensAWindowForEachFileChosenInThePanel)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    QMenuBar bar;
    installAppMenus(bar, delegate);
    item(bar, "Show Advanced Info…")->trigger();
    QFileDialog* panel = nullptr;
    runUntil([&] { return (panel = bar.findChild<QFileDialog*>("advancedInfoPanel")) != nullptr; });
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    // Hidden files can be picked as well, which is why one of the two files below starts with a
    // dot.
    EXPECT_TRUE(panel->filter() & QDir::Hidden);
    const QStringList files{QString::fromStdString((folder.path / "a").string()),
                            QString::fromStdString((folder.path / ".b").string())};
    for (const auto& file : files)
        std::ofstream(file.toStdString()) << "x";
    panel->filesSelected(files);
    ASSERT_EQ(AdvancedInfoWindow::all().size(), 2u);
    // Windows are listed in the order the files were chosen.
    EXPECT_EQ(AdvancedInfoWindow::all()[1]->targetPath(), files[1].toStdString());
    for (const auto& window : AdvancedInfoWindow::all())
        window->window()->close();
    // processEvents leaves deferred deletions alone when no event loop is running, so they are
    // sent separately before the list is expected to be empty.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(AdvancedInfoWindow::all().empty());
}

} // namespace
} // namespace tarnivo

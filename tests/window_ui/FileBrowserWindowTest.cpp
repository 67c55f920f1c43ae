/*
 * Opens folder windows and the disk activity window over a small tree on disk, and checks their
 * rows, menus, stored state and keys. Listings, trash moves, scripts and file events finish later
 * than the call that starts them, so the tests wait with runUntil before they look. Closed windows
 * are deleted through posted events, which the tests deliver themselves before opening a folder
 * anew. The fixture's environment is shared by the windows of a test, and its parts have to be set
 * before a window opens.
 */
#include "window/ui/DiskActivityWindow.h"
#include "window/ui/FileBrowserWindow.h"

#include "actions/Scripter.h"

#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "inspector/ui/AdvancedInfoWindow.h"
#include "inspector/ui/PreviewPanel.h"
#include "platform/desktop/ui/Workspace.h"
#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "sidebar/RecentItems.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/platform_fsevents/FSEventsTestSupport.h"
#include "window/ui/ScriptsMenu.h"
#include "window/ui/SelectionCommandsMenu.h"

#include <QClipboard>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

// Browser windows over defaults in memory and a private caches folder; every window still open is
// closed at the end.
struct FileBrowserWindowTest : test::WidgetsTest {
    FileBrowserWindowTest()
    {
        // Bound before a window exists, so that work handed to the main queue runs in the Qt loop
        // that runUntil turns.
        MainQueue::bind(std::make_shared<QtMainQueue>());
        Preferences::startup(std::nullopt, *defaults);
        fs::create_directories(tree / "Photos" / "2024");
        for (const char* name : {"a.txt", "b.txt", ".hidden", "Photos/p.jpg"})
            std::ofstream(tree / name) << "x";
    }
    ~FileBrowserWindowTest() override
    {
        // The windows go first, while the queue, the defaults and the folder they use are still
        // there.
        closeAll();
        MainQueue::unbind();
    }
    static void closeAll()
    {
        // Works on a copy, because closing windows changes the list that all() gives.
        for (auto* window : std::vector(FileBrowserWindow::all()))
            window->close();
        // Closing only schedules the deletion. Delivering those events here destroys the windows
        // now and not at some later turn of the loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FileBrowserWindow* openListed(const std::string& folder)
    {
        auto* window = FileBrowserWindow::open(environment, folder);
        // open() returns before the folder has been read, so rows looked at without this wait
        // could be missing.
        runUntil([&] { return window->hasShownFirstListing(); });
        return window;
    }
    static std::vector<std::string> rowNames(const FileBrowserWindow& window)
    {
        std::vector<std::string> names;
        for (const auto& node : window.nodeModel()->displayItems())
            names.push_back(fs::path(node->fileURL).filename().string());
        return names;
    }
    static QModelIndex rowOf(const FileBrowserWindow& window, const std::string& path)
    {
        // Looks at the top level only and compares paths as text, so an item inside an expanded
        // folder gives an invalid index.
        const auto& items = window.resultsOutlineViewVC().itemModel();
        for (int row = 0; row < items.rowCount(); ++row)
            if (const auto node = items.sharedNode(items.index(row, 0)); node && node->fileURL == path)
                return items.index(row, 0);
        return {};
    }
    // The rows of these names selected, the first current, as clicks leave them.
    static void select(const FileBrowserWindow& window, const std::vector<std::filesystem::path>& files)
    {
        // Clearing first makes the given files the whole selection. The list must not be empty, as
        // its front becomes the current row.
        auto* view = window.resultsOutlineViewVC().resultsOutlineView();
        view->selectionModel()->clear();
        for (const auto& file : files)
            view->selectionModel()->select(rowOf(window, file.string()),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without touching the selection just made.
        view->selectionModel()->setCurrentIndex(rowOf(window, files.front().string()),
                                                QItemSelectionModel::NoUpdate);
    }
    static void press(QWidget* target, Qt::Key key, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &event);
    }
    // The items' titles, "-" for a separator; hidden items left out.
    static std::vector<std::string> titles(const QMenu& menu)
    {
        std::vector<std::string> shown;
        for (const QAction* item : menu.actions())
            if (item->isVisible())
                shown.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return shown;
    }

    // xdg, defaults and folder stand before the members built from them: environment takes a cache
    // folder from xdg and a plain pointer to defaults, and tree is a path inside folder.
    test::ScopedXdg xdg;
    std::unique_ptr<DefaultsStore> defaults = std::make_unique<DefaultsStore>("");
    test::TempFolder folder;
    fs::path tree = folder.path / "Tree";
    // What the test's windows are made with; a test sets its parts before opening a window.
    const std::shared_ptr<FileBrowserWindow::Environment> environment =
        std::make_shared<FileBrowserWindow::Environment>(FileBrowserWindow::Environment{
            .state = std::make_shared<BrowsingState>(xdg.dir("cache")), .defaults = defaults.get()});
};

TEST_F(FileBrowserWindowTest, AFolderIsListedWithoutHiddenItemsInAWindowOfItsNameAndOpensOnce)
{
    auto* window = openListed(tree.string());
    EXPECT_EQ(window->windowTitle().toStdString(), "Tree");
    // Photos comes after b.txt, so the order ignores case; by byte value the capital P would come
    // first.
    EXPECT_EQ(rowNames(*window), (std::vector<std::string>{"a.txt", "b.txt", "Photos"}));
    EXPECT_EQ(FileBrowserWindow::open(environment, tree.string()), window);
    // Another form of the path is another window.
    auto* other = openListed(tree.string() + "/");
    EXPECT_NE(other, window);
    EXPECT_EQ(FileBrowserWindow::all().size(), 2u);
}

TEST_F(FileBrowserWindowTest, AnUnreadableOrMissingFolderShowsAnEmptyWindow)
{
    // A folder that cannot be listed must still count as having shown its first listing, or this
    // wait would not be met.
    auto* window = openListed((tree / "gone").string());
    EXPECT_TRUE(rowNames(*window).empty());
    EXPECT_TRUE(window->isVisible());
}

// A folder opens in a window of its own, a file with its application; both become recent items.
TEST_F(FileBrowserWindowTest, DoubleClickingAFolderRowOpensItInAWindowOfItsOwnAndAFileRowOpensIt)
{
    auto* window = openListed(tree.string());
    const auto photos = tree / "Photos", a = tree / "a.txt";
    select(*window, {photos, a});
    std::vector<std::string> opened;
    // Takes the place of starting an application. The opener is shared and refers to a local
    // vector, so it is taken away again right after the call.
    Workspace::setOpener([&](const std::filesystem::path& file) { opened.push_back(file.string()); });
    window->resultsDoubleClick();
    Workspace::setOpener(nullptr);
    ASSERT_EQ(FileBrowserWindow::all().size(), 2u);
    EXPECT_EQ(FileBrowserWindow::all()[1]->target(), photos.string());
    EXPECT_EQ(opened, std::vector<std::string>{a.string()});
    std::vector<std::string> recent;
    for (const auto& item : RecentItems(*defaults).items)
        recent.push_back(item.path);
    // The order of the two recent items is not at issue here. Sorting by bytes puts .../Photos
    // before .../a.txt.
    std::sort(recent.begin(), recent.end());
    EXPECT_EQ(recent, (std::vector<std::string>{photos.string(), a.string()}));
}

TEST_F(FileBrowserWindowTest, AClosedFolderReopensWithItsSelectionExpandedFoldersAndColumnWidths)
{
    const auto photos = (tree / "Photos").string();
    {
        auto* window = openListed(tree.string());
        auto* view = window->resultsOutlineViewVC().resultsOutlineView();
        view->expand(rowOf(*window, photos));
        // Expanding starts another listing, so the test waits for the child rows before it closes
        // the window.
        runUntil([&] { return window->resultsOutlineViewVC().itemModel().rowCount(rowOf(*window, photos)) > 0; });
        view->selectionModel()->select(rowOf(*window, (tree / "b.txt").string()),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view->setColumnWidth(int(Column::name), 333);
        window->close();
    }
    // The first window is destroyed here, so what the next one shows has to come from the stored
    // state.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(FileBrowserWindow::all().empty());

    auto* window = openListed(tree.string());
    auto* view = window->resultsOutlineViewVC().resultsOutlineView();
    EXPECT_TRUE(view->isExpanded(rowOf(*window, photos)));
    EXPECT_EQ(view->columnWidth(int(Column::name)), 333);
    const auto selected = window->resultsOutlineViewVC().allSelectedNodes();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->fileURL, (tree / "b.txt").string());
}

// Where the program shows a file in a window of its own, the file's row is selected, current and in
// view, whether the window is new or was open; a stored selection gives way to it.
TEST_F(FileBrowserWindowTest, TheItemsAskedForAreSelectedCurrentAndInView)
{
    // The names run from n1000 to n1199, all four digits, so they sort by number. n1190 lies about
    // 190 rows down, out of view unless the window scrolls to it.
    for (int i = 0; i < 200; ++i)
        std::ofstream(tree / ("n" + std::to_string(1000 + i) + ".txt")) << "x";
    const auto wanted = tree / "n1190.txt";
    {
        auto* stored = openListed(tree.string());
        select(*stored, {tree / "a.txt"});
        stored->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open window" : "new window");
        auto* window = FileBrowserWindow::open(environment, tree.string());
        // In the first pass this comes before the rows exist, so the request has to be kept until
        // the listing arrives. The path that does not exist must drop out and leave one selected
        // row.
        window->selectItems({wanted.string(), (tree / "gone.txt").string()});
        runUntil([&] { return window->hasShownFirstListing(); });
        const auto selected = window->resultsOutlineViewVC().allSelectedNodes();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected[0]->fileURL, wanted.string());
        auto* view = window->resultsOutlineViewVC().resultsOutlineView();
        EXPECT_EQ(view->currentIndex().row(), rowOf(*window, wanted.string()).row());
        EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(rowOf(*window, wanted.string()))));
        // Leaves the still open window with another row selected and scrolled to the top, so the
        // second pass has to change both.
        select(*window, {tree / "b.txt"});
        view->scrollToTop();
    }
}

TEST_F(FileBrowserWindowTest, TheWindowsOpenAtQuitComeBackInTheirOrder)
{
    const auto photos = (tree / "Photos").string();
    openListed(photos);
    openListed(tree.string());
    // Has to come before closing, as it stores the windows open at this moment.
    FileBrowserWindow::saveOpenWindows(*environment);
    closeAll();
    FileBrowserWindow::restoreOpenWindows(environment);
    ASSERT_EQ(FileBrowserWindow::all().size(), 2u);
    EXPECT_EQ(FileBrowserWindow::all()[0]->target(), photos);
    EXPECT_EQ(FileBrowserWindow::all()[1]->target(), tree.string());

    // Nothing open at quit: nothing comes back.
    closeAll();
    // Saving with no window open must overwrite the two paths stored above, or they would come
    // back.
    FileBrowserWindow::saveOpenWindows(*environment);
    FileBrowserWindow::restoreOpenWindows(environment);
    EXPECT_TRUE(FileBrowserWindow::all().empty());
}

TEST_F(FileBrowserWindowTest, QuittingClosesEveryWindowEvenWhileItsListingRunsAndEachStoresHowItWasLeft)
{
    auto* listed = openListed(tree.string());
    listed->resultsOutlineViewVC().resultsOutlineView()->setColumnWidth(int(Column::name), 321);
    // Its listing may still be under way: the window's end waits for it, not the program's.
    FileBrowserWindow::open(environment, (tree / "Photos").string());
    // The qualified name calls the program's own way of closing at quit; the fixture has a
    // closeAll of its own.
    FileBrowserWindow::closeAll();
    EXPECT_TRUE(FileBrowserWindow::all().empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto* window = openListed(tree.string());
    EXPECT_EQ(window->resultsOutlineViewVC().resultsOutlineView()->columnWidth(int(Column::name)), 321);
}

TEST_F(FileBrowserWindowTest, TheDisksWindowListsTheVolumesAndComesBackAsTheRootFolder)
{
    // The root is given second on purpose, so its place in the first row shows that the window
    // sorts it there.
    environment->volumes = [this] { return std::vector<std::string>{tree.string(), "/"}; };
    auto* disks = FileBrowserWindow::openDisksWindow(environment);
    runUntil([&] { return disks->hasShownFirstListing(); });
    EXPECT_EQ(disks->windowTitle().toStdString(), "Disks");
    // The root first, whatever order the volumes come in.
    const auto rows = disks->nodeModel()->displayItems();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->fileURL, "/");
    EXPECT_EQ(rows[1]->fileURL, tree.string());
    // Asking for the disks again makes a second window, while opening "/" finds the first one,
    // whose target is the root.
    EXPECT_NE(FileBrowserWindow::openDisksWindow(environment), disks);
    EXPECT_EQ(FileBrowserWindow::open(environment, "/"), disks);
    // The Close key closes it.
    QPointer<FileBrowserWindow> shown = disks;
    // The key belongs to the window's shortcuts, which need an active window; activation comes
    // from the window system and may take time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(disks, 60'000));
    QTest::keyClick(disks, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(!shown || !shown->isVisible());
}

TEST_F(FileBrowserWindowTest, TheRowsCommandsActOnTheSelectionAndWaitForRows)
{
    auto* window = openListed(tree.string());
    auto& menu = window->selectionCommandsMenu();
    EXPECT_EQ(window->resultsOutlineViewVC().menu(), &menu);
    const std::vector<std::string> expected{
        "Open",      "-", "Show in File Manager", "-", "Get Info", "Show Advanced Info", "Preview", "-",
        "Copy Path", "-", "Move To Trash", "-", "Sharing"};
    EXPECT_EQ(titles(menu), expected);
    // The menu is not popped up here, so its state is brought up to date by hand. With nothing
    // selected, each entry other than a separator must be off.
    menu.validate();
    for (const QAction* item : menu.actions())
        EXPECT_TRUE(item->isSeparator() || !item->isEnabled())
            << item->text().toStdString() << " with no rows";

    const auto a = tree / "a.txt", b = tree / "b.txt";
    select(*window, {a, b});
    menu.validate();
    EXPECT_TRUE(menu.action(ResultActions::Action::copyPath)->isEnabled());
    menu.perform(ResultActions::Action::copyPath);
    // One path per line in the order of the rows, with no line break after the last.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), a.string() + "\n" + b.string());

    // Opened rows become recent items, and the window stays.
    std::vector<std::string> opened;
    Workspace::setOpener([&](const std::filesystem::path& file) { opened.push_back(file.string()); });
    menu.perform(ResultActions::Action::open);
    Workspace::setOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_EQ(RecentItems(*defaults).items.size(), 2u);
    EXPECT_TRUE(window->isVisible());

    menu.perform(ResultActions::Action::showAdvancedInfo);
    ASSERT_EQ(AdvancedInfoWindow::all().size(), 2u);
    EXPECT_EQ(AdvancedInfoWindow::all()[1]->targetPath(), b.string());
    // The fixture's closeAll() handles browser windows only, so these are closed and deleted here.
    for (const auto& info : AdvancedInfoWindow::all())
        info->window()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FileBrowserWindowTest, TheScriptsMenuListsTheScriptsAndRunsOneOnTheSelectedRows)
{
    const fs::path scripts = folder.path / "Scripts", out = folder.path / "arguments";
    fs::create_directories(scripts);
    // The script writes its arguments, one per line, to a ".part" file and then renames it. The
    // final name therefore appears only with the full contents, which the wait for that file
    // relies on.
    std::ofstream(scripts / "Record.shell") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << out.string()
                                            << ".part' && mv '" << out.string() << ".part' '" << out.string()
                                            << "'\n";
    // Gives the owner the right to run the file as well as to read and write it.
    fs::permissions(scripts / "Record.shell", fs::perms::owner_all);
    const auto scripter = std::make_shared<Scripter>(Scripter::Environment{.folder = scripts});
    scripter->update();
    environment->scripter = scripter;
    auto* window = openListed(tree.string());
    auto* menu = window->findChild<ScriptsMenu*>("scriptsMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "Scripts");
    const std::vector<std::string> listed{"Open Scripts Folder", "Show Sample Scripts\u2026", "-", "Record"};
    // The scripts folder is read in the background, so the entries arrive some time after the
    // window. The check after the wait prints the titles if they do not match.
    runUntil([&] { return titles(*menu) == listed; });
    EXPECT_EQ(titles(*menu), listed);
    EXPECT_FALSE(menu->actions().back()->isEnabled()) << "no rows to act on";

    const auto a = tree / "a.txt", b = tree / "b.txt";
    select(*window, {a, b});
    // Emitted by hand as if the menu were opening, which is when the entry picks up the new
    // selection.
    emit menu->aboutToShow();
    ASSERT_TRUE(menu->actions().back()->isEnabled());
    menu->actions().back()->trigger();
    std::vector<std::string> arguments;
    runUntil([&] { return fs::exists(out); });
    std::ifstream written(out);
    for (std::string line; std::getline(written, line);)
        arguments.push_back(line);
    EXPECT_EQ(arguments, (std::vector<std::string>{a.string(), b.string()}));
    closeAll();
    // The background work must be over before the temporary folder with the script is removed.
    scripter->waitForWork();
}

TEST_F(FileBrowserWindowTest, TheActionsButtonShowsTheCommandsWhoseKeysStillWorkAndSpacePreviews)
{
    auto* window = openListed(tree.string());
    auto* list = window->resultsOutlineViewVC().resultsOutlineView();
    select(*window, {tree / "b.txt"});
    auto* actions = window->findChild<QToolBar*>("fileBrowserToolbar")->findChild<QAction*>("actions");
    ASSERT_TRUE(actions && actions->menu());
    emit actions->menu()->aboutToShow();
    // A copy of the context menu as it is now, without its submenus.
    std::vector<std::string> context = titles(window->selectionCommandsMenu());
    // Takes off "Sharing", the last title and the one submenu in the list. The separator before it
    // stays.
    context.pop_back();
    EXPECT_EQ(titles(*actions->menu()), context);
    // The menu now ends with a separator at size - 1, so the trash command stands at size - 2.
    QAction* trash = actions->menu()->actions().at(actions->menu()->actions().size() - 2);
    EXPECT_EQ(trash->text().toStdString(), "Move To Trash");
    EXPECT_TRUE(trash->isEnabled());

    // Delete in the list moves the row's file to the trash, once. Keys reach the commands of the list
    // that has the focus in the active window.
    window->activateWindow();
    list->setFocus();
    // Focus is given through the event loop, so pressing the key straight away could find the list
    // without it.
    runUntil([&] { return list->hasFocus(); });
    press(list, Qt::Key_Delete);
    // First the move itself has to finish, then the window has to hear of it and drop the row,
    // hence two waits.
    window->selectionCommandsMenu().resultActions().waitForTrash();
    runUntil([&] { return rowNames(*window) == std::vector<std::string>{"a.txt", "Photos"}; });
    // The trash lies under the test's own data folder, so the user's trash is not touched.
    EXPECT_TRUE(std::filesystem::exists(xdg.dir("data") / "Trash" / "files" / "b.txt"));

    // Space opens the preview panel on the selection, and closes it again.
    select(*window, {tree / "a.txt"});
    press(list, Qt::Key_Space, " ");
    EXPECT_NE(PreviewPanel::shown(), nullptr);
    // The same command works both ways: it finds the panel that Space opened and closes it. The
    // panel goes a little later, so the test waits.
    window->showQuickLookPanel();
    runUntil([] { return PreviewPanel::shown() == nullptr; });
}

// The Disk Activity window over the test's tree, watched with inotify.
struct DiskActivityWindowTest : FileBrowserWindowTest {
    DiskActivityWindow* openRunning()
    {
        auto* window = DiskActivityWindow::showTimelineWindow(environment, watched);
        // The window becomes visible after the call has returned, so tests that need it on screen
        // wait here.
        runUntil([&] { return window->isVisible(); });
        return window;
    }
    static QPushButton& button(const DiskActivityWindow& window, const char* name)
    {
        // The name must belong to an existing button, since the result is used without a check.
        return *window.findChild<QPushButton*>(name);
    }

    // Only the test's tree is watched, so file changes elsewhere on the machine add no rows.
    DiskActivityWindow::Environment watched{
        .sources = FSEventStream::Sources{.trees = {tree.string()}, .fileSystemsAllowed = false}};
};

TEST_F(DiskActivityWindowTest, OneWindowListsTheChangesAndItsStripPausesAndClears)
{
    auto* window = openRunning();
    EXPECT_EQ(window->windowTitle().toStdString(), "Disk Activity");
    EXPECT_EQ(DiskActivityWindow::showTimelineWindow(environment, watched), window);
    EXPECT_EQ(DiskActivityWindow::shared(), window);
    EXPECT_TRUE(window->nodeModel()->displayItems().empty());

    // Three writes to the same file must end as one row, not three.
    for (int i = 0; i < 3; ++i)
        std::ofstream(tree / "a.txt") << i;
    runUntil([&] { return rowNames(*window) == std::vector<std::string>{"a.txt"}; });
    // Neither stored at quit nor reopened at launch: it shows no folder.
    FileBrowserWindow::saveOpenWindows(*environment);
    EXPECT_TRUE(environment->state->openWindowPaths().empty());

    auto& pause = button(*window, "pauseButton");
    EXPECT_EQ(pause.text(), "Pause");
    // The strip runs along the top, above the list.
    const auto* list = window->resultsOutlineViewVC().resultsOutlineView();
    // Both points are put into the window's coordinates, so the button's lower edge can be
    // compared with the list's upper edge.
    EXPECT_LE(pause.mapTo(window, QPoint(0, pause.height())).y(), list->mapTo(window, QPoint(0, 0)).y());
    pause.click();
    EXPECT_EQ(pause.text(), "Continue");
    EXPECT_TRUE(window->feed().isPaused());
    pause.click();
    EXPECT_EQ(pause.text(), "Pause");

    button(*window, "clearButton").click();
    // The rows go after the click has returned. Waiting for the empty list makes sure that b.txt
    // is then the only row for the right reason.
    runUntil([&] { return window->nodeModel()->displayItems().empty(); });
    std::ofstream(tree / "b.txt") << "x";
    runUntil([&] { return rowNames(*window) == std::vector<std::string>{"b.txt"}; });

    // Closed, it is gone; opened again, it starts empty.
    window->close();
    EXPECT_EQ(DiskActivityWindow::shared(), nullptr);
    // Checked without waiting: the thread that reads the events must have ended by the time
    // close() returns.
    EXPECT_EQ(test::threadsNamed("FSEventStream"), 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* again = openRunning();
    EXPECT_TRUE(again->nodeModel()->displayItems().empty());
}

TEST_F(DiskActivityWindowTest, AStreamThatCannotStartClosesTheWindowAndTellsSo)
{
    // A folder that does not exist leaves the stream nothing to watch, so its start fails. This
    // has to be set before the window is asked for.
    watched.sources->trees = {(tree / "missing").string()};
    // Must exist before the alert appears, as the alert holds up its caller until it is answered.
    test::AlertAnswerer answerer("OK");
    // The failed window may delete itself while the loop runs; QPointer then turns null instead of
    // dangling.
    const QPointer<DiskActivityWindow> window = DiskActivityWindow::showTimelineWindow(environment, watched);
    runUntil([&] { return !answerer.seen.empty(); });
    EXPECT_EQ(answerer.seen, std::vector<std::string>{"Sorry, the disk activity window could not be shown."});
    EXPECT_EQ(DiskActivityWindow::shared(), nullptr);
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_EQ(DiskActivityWindow::informativeText(FSEventStream::Error::startStreamFailed),
              "Neither the home folder nor a mounted volume could be watched for changes.");
}

} // namespace
} // namespace tarnivo

/*
 * Drives the selection commands of a real query window over three small files and checks what they
 * leave behind: clipboard contents, opened paths, trashed files, new windows or started programs.
 * The main fixture writes the files, opens the window and waits for three rows, so row 0 is a.txt
 * and row 2 is c.txt. A test then selects rows in the list or the icon grid and performs a
 * command. Titles and enabled states depend on the selection, so they are read after the menu was
 * validated or opened. External programs are replaced by shell scripts that write down their
 * arguments.
 */
#include "window/ui/SelectionCommandsMenu.h"

#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "inspector/InspectorViewModel.h"
#include "inspector/ui/AdvancedInfoWindow.h"
#include "inspector/ui/PreviewPanel.h"
#include "platform/desktop/ui/Workspace.h"
#include "results/UINodeModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "sidebar/RecentItems.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/Toolbar.h"

#include <QClipboard>
#include <glib.h>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;
using Action = ResultActions::Action;

struct SelectionCommandsMenuTest : test::WindowsTest {
    // The members declared below are initialised before this body runs, so the temporary folder
    // already exists when the files are written into it.
    SelectionCommandsMenuTest()
    {
        // Each file holds its own name as its text. The files have to be there before the window
        // lists the folder, as the wait below counts exactly three rows.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            std::ofstream(tree / name) << name;
        window = QueryWindowController::newQueryWindow(environment);
        runUntil([&] { return window->isVisible(); });
        window->windowContentController()->showContentsOfDirectory(tree.string());
        runUntil([&] { return list().model()->rowCount() == 3; });
    }
    ResultsOutlineView& list() const { return *window->windowContent().resultsOutlineViewVC().resultsOutlineView(); }
    SelectionCommandsMenu& menu() const { return window->windowContent().selectionCommandsMenu(); }
    // Validates before reading, because the texts carry the name or the number of the selected
    // rows and would otherwise still describe an earlier selection.
    QString title(Action action) const
    {
        menu().validate();
        return menu().action(action)->text();
    }
    // Sends a full left click to the middle of the row's first cell. Positions from visualRect()
    // are relative to the viewport, which is also the widget that receives the mouse events, so no
    // conversion is needed beyond the global position.
    void clickRow(int row) const
    {
        const QRect cell = list().visualRect(list().model()->index(row, 0));
        // While a button goes down it counts among the pressed buttons; in the release event below
        // that set is empty, as Qt reports it for a real click.
        QMouseEvent press(QEvent::MouseButtonPress, cell.center(), list().viewport()->mapToGlobal(cell.center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, cell.center(), list().viewport()->mapToGlobal(cell.center()),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &release);
    }

    // The files the clipboard offers, as Copy Item puts them there.
    static std::vector<std::string> copiedFiles()
    {
        // URLs are turned back into local paths in clipboard order, so the comparisons check the
        // order of the files too. A clipboard that holds only plain text gives an empty list.
        std::vector<std::string> files;
        for (const QUrl& url : QApplication::clipboard()->mimeData()->urls())
            files.push_back(url.toLocalFile().toStdString());
        return files;
    }
    void pressCopyKey(QWidget& view)
    {
        // Key events are meant for the view with the focus, and focus is only given within an
        // active window. The key is therefore held back until the view really has it.
        window->activateWindow();
        view.setFocus();
        runUntil([&] { return view.hasFocus(); });
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    }

    test::TempFolder folder;
    // Initialised from folder, so it must stay declared after it: members are initialised in the
    // order of their declaration.
    fs::path tree = folder.path;
    QueryWindowController* window = nullptr;
};

TEST_F(SelectionCommandsMenuTest, TheCopyKeyCopiesTheSelectedRowsOfTheListAndOfTheGrid)
{
    // Puts plain text on the clipboard first, so that files found there later can only come from
    // the copy key.
    QApplication::clipboard()->setText("before");
    list().selectAll();
    pressCopyKey(list());
    EXPECT_EQ(copiedFiles(), (std::vector<std::string>{(tree / "a.txt").string(), (tree / "b.txt").string(),
                                                       (tree / "c.txt").string()}));

    window->windowContentController()->search().showLargeIcons();
    auto& grid = window->windowContent().resultsCollectionVC().collectionView();
    runUntil([&] { return grid.isVisible(); });
    // The grid is given one item, the last, while the clipboard still holds three files; a key
    // press that did nothing would leave those three and fail the check.
    grid.setSelection({2});
    pressCopyKey(grid);
    EXPECT_EQ(copiedFiles(), std::vector<std::string>{(tree / "c.txt").string()});
}

TEST_F(SelectionCommandsMenuTest, TheSelectionGoesWithTheViewStyleAndTheCommandsAndTheInspectorActOnIt)
{
    auto& hub = *window->windowContentController();
    hub.setShowsInspector(true);
    const auto& inspector = *hub.inspectorViewModel();
    const std::string a = (tree / "a.txt").string(), b = (tree / "b.txt").string(),
                      c = (tree / "c.txt").string();
    // Two rows selected in the list are the grid's selection once it shows.
    QItemSelection rows;
    // Rows 0 and 2 leave a gap at row 1, so a selection carried over as a range from first to last
    // would show up as a wrong result. Each range covers one cell, and the Rows flag widens it to
    // the whole row.
    for (const int row : {0, 2})
        rows.select(list().model()->index(row, 0), list().model()->index(row, 0));
    list().selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    hub.search().showLargeIcons();
    auto& grid = window->windowContent().resultsCollectionVC().collectionView();
    const auto& layout = window->windowContent().resultsCollectionVC().model().layout;
    // Being visible is not enough: an item has a frame only once the layout has placed it. Waiting
    // for the last item, 2, lets the frame of item 1 be dereferenced further down.
    runUntil([&] { return grid.isVisible() && layout.frameOfItem(2).has_value(); });
    EXPECT_EQ(grid.selection(), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(hub.relevantFiles(), (std::vector<std::string>{a, c}));
    // The inspector's state is a variant: two selected files give Multiple, and the single click
    // further down gives Item with the url of that file.
    EXPECT_TRUE(std::holds_alternative<InspectorViewModel::Multiple>(inspector.state()));
    pressCopyKey(grid);
    EXPECT_EQ(copiedFiles(), (std::vector<std::string>{a, c}));

    // A click in the grid selects the row alone, for the inspector and in the list shown next.
    const QPointF at =
        grid.itemParts(*layout.frameOfItem(1)).image.center() - QPointF(0, grid.visibleBounds().y);
    // The position was found in the coordinates of the scrolled content, and the scroll offset was
    // taken off to reach the viewport's. With an offset of 40, a centre at y 100 would be clicked
    // at y 60.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at.toPoint());
    ASSERT_TRUE(std::holds_alternative<InspectorViewModel::Item>(inspector.state()));
    EXPECT_EQ(std::get<InspectorViewModel::Item>(inspector.state()).url, b);
    hub.search().showResultsTable();
    runUntil([&] { return list().isVisible(); });
    EXPECT_EQ(hub.relevantFiles(), std::vector<std::string>{b});
    EXPECT_TRUE(list().selectionModel()->isRowSelected(1));
    pressCopyKey(list());
    EXPECT_EQ(copiedFiles(), std::vector<std::string>{b});
}

TEST_F(SelectionCommandsMenuTest, ARightClickOnAGridItemSelectsItAndOpensTheMenuOverIt)
{
    window->windowContentController()->search().showLargeIcons();
    auto& grid = window->windowContent().resultsCollectionVC().collectionView();
    const auto& layout = window->windowContent().resultsCollectionVC().model().layout;
    runUntil([&] { return grid.isVisible() && layout.frameOfItem(2).has_value(); });
    // Starts with another item selected, so the right click on item 1 has to replace the selection
    // and not merely keep it.
    grid.setSelection({0});
    struct Shown {
        QString ignoreTitle;
        bool copyEnabled = false;
    };
    // Where a user clicks: the thumbnail, then the name under it.
    for (const bool onName : {false, true}) {
        const auto parts = grid.itemParts(*layout.frameOfItem(1));
        const QPointF at = (onName ? parts.name : parts.image).center() - QPointF(0, grid.visibleBounds().y);
        // Filled from inside the timer while the menu is open. It stays empty if no menu ever
        // appears, which the assertion after the wait reports.
        std::optional<Shown> shown;
        QTimer poll;
        // An open menu may run its own event loop and hold up the code that opened it. A timer
        // still fires in such a loop, so the menu is examined and closed from here.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup)
                return;
            // The texts are read straight from the actions and not through title(), which would
            // validate them itself. So opening the menu must already have brought them up to date.
            shown = Shown{menu().action(Action::ignoreFolder)->text(),
                          menu().action(Action::copyPath)->isEnabled()};
            // Triggering an action from code does not close the popup, hence the separate close()
            // after it.
            menu().action(Action::copyPath)->trigger();
            popup->close();
        });
        poll.start(10);
        // A right button pressed through the window system: the press, then the context menu event.
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          grid.viewport()->mapTo(window, at.toPoint()));
        runUntil([&] { return shown.has_value(); });
        poll.stop();
        ASSERT_TRUE(shown) << onName;
        EXPECT_EQ(grid.selection(), std::vector<std::size_t>{1}) << onName;
        EXPECT_EQ(shown->ignoreTitle, "Ignore “b.txt”") << onName;
        EXPECT_TRUE(shown->copyEnabled) << onName;
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), (tree / "b.txt").string()) << onName;
        // Without this the second round could pass on the path the first round copied, since both
        // rounds expect b.txt.
        QApplication::clipboard()->clear();
    }
}

TEST_F(SelectionCommandsMenuTest, OpeningAMailMessageRowOpensNothingAndRecordsNothing)
{
    const std::string file = (tree / "a.txt").string();
    // The message node stands before the plain file, so a command that gave up at the first row it
    // cannot open would leave the list of opened paths empty and fail.
    auto message = std::make_shared<UINode>(FoundItem{FoundItem::Category::message, "Subject", "", "1"},
                                            std::vector<std::string>{}, (tree / "m.mbox").string(),
                                            EnvironmentWindow{}, nullptr);
    auto plain = std::make_shared<UINode>(file, nullptr, nullptr, EnvironmentWindow{}, false,
                                          std::vector<std::string>{});
    window->windowContentController()->nodeModel()->showResults({message, plain}, {});
    runUntil([&] { return list().model()->rowCount() == 2; });
    std::vector<std::string> opened;
    // The opener is shared by the whole process and this one holds a reference to a local vector.
    // It has to be taken out again before the vector goes out of scope, which also means that the
    // opening must happen within perform().
    Workspace::setOpener([&](const fs::path& path) { opened.push_back(path.string()); });
    list().selectAll();
    menu().perform(Action::open);
    Workspace::setOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{file});
    std::vector<std::string> recent;
    for (const auto& item : RecentItems(*defaults).items)
        recent.push_back(item.path);
    // The recent items follow what was really opened: the file is there once, and the mailbox path
    // of the message is not.
    EXPECT_EQ(recent, std::vector<std::string>{file});
}

TEST_F(SelectionCommandsMenuTest, OpeningTheContainingFolderRecordsTheFolder)
{
    // Row 0 is a.txt, a file directly in the test folder, so its containing folder is the test
    // folder itself.
    clickRow(0);
    std::vector<std::string> opened;
    Workspace::setOpener([&](const fs::path& path) { opened.push_back(path.string()); });
    menu().perform(Action::openContainingFolder);
    Workspace::setOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{tree.string()});
    std::vector<std::string> recent;
    for (const auto& item : RecentItems(*defaults).items)
        recent.push_back(item.path);
    EXPECT_EQ(recent, std::vector<std::string>{tree.string()});
}

// The folder chooser, answering as the test says.
struct ScriptedChooser final : FolderChooserPanel {
    // No value means that the user cancelled; otherwise these are the chosen folders. It starts
    // out without a value, so the first request is a cancelled one.
    std::optional<std::vector<std::string>> answer;
    // Gets one entry for each time the chooser is asked, a cancelled request included, so its
    // length also tells how often it was shown.
    std::vector<bool> checkBoxOffered;
    std::optional<std::vector<std::string>> chooseFolders(const Request& request) override
    {
        checkBoxOffered.push_back(request.searchAllFileTypesCheck);
        return answer;
    }
    void showWholeVolumeAlert() override {}
};

struct SearchInsideFolderTest : test::WindowsTest {};

TEST_F(SearchInsideFolderTest, ChoosesTheFolderThenWritesAContentQuery)
{
    // The content command comes from its registered factory, as in the program.
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>(),
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    test::TempFolder folder;
    const auto chooser = std::make_shared<ScriptedChooser>();
    // Set before the window is created, so that the window finds this chooser in its environment
    // from the start.
    environment->location.chooser = chooser;
    auto* window = QueryWindowController::newQueryWindow(environment);
    auto& content = window->windowContent();
    auto* field = content.queryTextFieldsVC().field().get();
    field->setStringValue("report", false);

    content.searchInsideFolderForTextAction(); // cancelled
    EXPECT_EQ(field->stringValue(), "report");

    chooser->answer = std::vector<std::string>{(folder.path / "Projects").string()};
    fs::create_directory(folder.path / "Projects");
    // Set between the two calls, so the query written by the second one is expected to end in "all
    // files".
    defaults->set("SearchAllFileTypes", true);
    content.searchInsideFolderForTextAction();
    EXPECT_EQ(chooser->checkBoxOffered, (std::vector<bool>{true, true}));
    // The query replaces what was typed: "report" is gone, and a quoted "text" stands where the
    // words to look for belong.
    EXPECT_EQ(field->stringValue(), ": content \"text\" all files");
    // The query is checked at once, but the location pop-up may catch up later, so its new text is
    // awaited.
    runUntil([&] { return content.locationPopUp().currentText().contains("Projects"); });
}

TEST_F(SelectionCommandsMenuTest, TheMenuActsOnTheSelectedRowsNotOnARowClickedBefore)
{
    // With nothing selected the title keeps its singular form without a number, and commands that
    // need a row, such as copying the path, are disabled.
    EXPECT_EQ(title(Action::copyItem), "Copy Item");
    EXPECT_FALSE(menu().action(Action::copyPath)->isEnabled());
    clickRow(0);
    EXPECT_EQ(title(Action::ignoreFolder), "Ignore “a.txt”");
    EXPECT_FALSE(menu().action(Action::addToFavorites)->isVisible()) << "a file is no favourite";
    // The keyboard moves the selection on: the row clicked before is no longer acted on.
    list().selectionModel()->select(list().model()->index(2, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(title(Action::ignoreFolder), "Ignore “c.txt”");
    list().selectAll();
    EXPECT_EQ(title(Action::copyItem), "Copy 3 Items");
    menu().perform(Action::copyPath);
    // One path a line in row order, with line breaks only between the paths: three rows give two
    // breaks and none at the end.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              (tree / "a.txt").string() + "\n" + (tree / "b.txt").string() + "\n" + (tree / "c.txt").string());
    menu().perform(Action::copyName);
    EXPECT_EQ(QApplication::clipboard()->text(), "a.txt\nb.txt\nc.txt");
}

TEST_F(SelectionCommandsMenuTest, MoveToTrashTakesTheRowsAwayWithTheirFiles)
{
    // Takes the middle row, so a.txt and c.txt remain on either side and two rows are left.
    clickRow(1);
    menu().perform(Action::moveToTrash);
    // The files are moved outside this call, so the test first waits for that work to end and then
    // for the list to drop the row.
    menu().resultActions().waitForTrash();
    runUntil([&] { return list().model()->rowCount() == 2; });
    EXPECT_FALSE(fs::exists(tree / "b.txt"));
    // The freedesktop trash keeps a removed file in "files" and a record of its origin in "info"
    // under the same name with ".trashinfo" added. Both must exist for the file to be restorable.
    EXPECT_TRUE(fs::exists(xdg.dir("data") / "Trash" / "files" / "b.txt"));
    EXPECT_TRUE(fs::exists(xdg.dir("data") / "Trash" / "info" / "b.txt.trashinfo"));
}

TEST_F(SelectionCommandsMenuTest, OpenWithOffersTheDefaultFirstAndOpensEverySelectedRow)
{
    // The user's own applications; a desktop's other ones may stand between them. GLib reads the user's
    // folders once a process, perhaps in an earlier test: they go where it looks.
    const fs::path dataHome = g_get_user_data_dir(), configHome = g_get_user_config_dir();
    // False when GLib still points at the folders of an earlier test. This test's own surroundings
    // do not cover those, so they are removed separately at the end.
    const bool ownFolders = dataHome == xdg.dir("data");
    const fs::path apps = dataHome / "applications";
    fs::create_directories(apps);
    fs::create_directories(configHome);
    const fs::path record = xdg.dir("data") / "record.sh"; // outside the listed folder
    // Writes one argument a line to a ".part" file and renames it when complete. A rename within a
    // folder happens in one step, so whoever waits for the ".out" file never reads half of it.
    std::ofstream(record) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\" && mv \"$0.part\" \"$0.out\"\n";
    fs::permissions(record, fs::perms::owner_all);
    const auto entry = [&](const char* file, const char* name, const std::string& exec, const std::string& icon) {
        std::ofstream(apps / file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << exec
                                   << "\nMimeType=text/plain;\nIcon=" << icon << "\n";
    };
    const fs::path image = xdg.dir("data") / "editor.png";
    QImage(48, 48, QImage::Format_ARGB32).save(QString::fromStdString(image.string()));
    // The default application runs "true", which ignores its arguments and ends at once, so
    // starting it would do no harm. %F in an Exec line stands for the whole list of files.
    entry("tarnivo-test-editor.desktop", "Tarnivo Test Editor", "true %F", image.string());
    entry("tarnivo-test-recorder.desktop", "Tarnivo Test Recorder", record.string() + " %F",
          (xdg.dir("data") / "missing.png").string());
    // GLib finds the applications for a type through this cache, which a desktop tool normally
    // generates, so it is written by hand here. The default comes from mimeapps.list and not from
    // the order in the cache.
    std::ofstream(apps / "mimeinfo.cache")
        << "[MIME Cache]\ntext/plain=tarnivo-test-editor.desktop;tarnivo-test-recorder.desktop;\n";
    std::ofstream(configHome / "mimeapps.list") << "[Default Applications]\ntext/plain=tarnivo-test-editor.desktop\n";
    // Folders GLib took from an earlier test's surroundings go with this test.
    const std::shared_ptr<void> cleanUp(nullptr, [&](void*) {
        if (!ownFolders)
            for (const auto& folder : {dataHome, configHome})
                fs::remove_all(folder);
    });

    QMenu& openWith = *menu().action(Action::openWith)->menu();
    menu().fillOpenWith(openWith);
    EXPECT_TRUE(openWith.actions().empty()); // no rows: nothing to open

    list().selectAll();
    // GLib notices new entries of a folder it watches a moment after they were written.
    runUntil([&] {
        // The menu is filled anew on each try, because a menu filled once would not change when
        // GLib picks up the new entries.
        menu().fillOpenWith(openWith);
        return !openWith.actions().empty() && openWith.actions().front()->text() == "Tarnivo Test Editor (default)";
    });
    const auto items = openWith.actions();
    // The least that can be there is the default, a separator, the recorder, a separator and the
    // "Other" item, which makes five. Installed applications may add more, so the checks below
    // count from both ends.
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items.front()->text(), "Tarnivo Test Editor (default)");
    // The image on disk is 48 by 48 pixels; the menu is expected to offer it at 16 by 16 only.
    EXPECT_EQ(items.front()->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items.back()->text(), QString::fromUtf8("Other\u2026"));
    QAction* recorder = nullptr;
    for (QAction* item : items) {
        EXPECT_NE(item->text(), "Tarnivo Test Editor") << "the default is listed once";
        if (item->text() == "Tarnivo Test Recorder")
            recorder = item;
    }
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(recorder->icon().isNull()); // its image is missing

    recorder->trigger();
    const fs::path out = record.string() + ".out";
    // Each start of the script overwrites the record, so three lines prove that one start received
    // all three files. Three starts with one file each would leave a single line.
    EXPECT_EQ(linesOnceWritten(out),
              (std::vector<std::string>{(tree / "a.txt").string(), (tree / "b.txt").string(),
                                        (tree / "c.txt").string()}));
}

TEST_F(SelectionCommandsMenuTest, AdvancedInfoFollowsGetInfoAndPreviewFollowsRenameAndBothActOnTheRows)
{
    // Read before this test validates the menu, so the titles with a name in them still show empty
    // quotes. This pins the order of the whole menu, separators included.
    QStringList shown;
    for (const QAction* item : menu().actions())
        shown << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(shown.join(", "), "Open, Open in Window, View Contents, Open With, -, Show in File Manager, "
                                "Open Containing Folder in File Manager, -, Get Info, Show Advanced Info, "
                                "Rename..., Preview, -, Copy Item, Copy, -, Move To Trash, Delete Immediately, -, "
                                "Add “” to Favorites, -, Ignore “”, Ignore Extension “”, -, Sharing");
    EXPECT_EQ(menu().action(Action::preview)->shortcut(), QKeySequence(Qt::Key_Space));
    menu().validate();
    // Nothing selected: no item shows an empty name.
    for (const QAction* item : menu().actions())
        EXPECT_FALSE(item->isVisible() && item->text().contains(QString::fromUtf8("\u201c\u201d")))
            << item->text().toStdString();
    EXPECT_FALSE(menu().action(Action::showAdvancedInfo)->isEnabled());
    EXPECT_FALSE(menu().action(Action::preview)->isEnabled());

    list().selectAll();
    menu().perform(Action::showAdvancedInfo);
    ASSERT_EQ(AdvancedInfoWindow::all().size(), 3u);
    EXPECT_EQ(AdvancedInfoWindow::all()[2]->targetPath(), (tree / "c.txt").string());
    // Closing may only queue a window for deletion. The call after the loop carries out such
    // deletions now instead of at a later turn of the event loop.
    for (const auto& info : AdvancedInfoWindow::all())
        info->window()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    menu().perform(Action::preview);
    EXPECT_NE(PreviewPanel::shown(), nullptr);
    // The same command a second time puts the preview away again, which may take a moment.
    menu().perform(Action::preview);
    runUntil([] { return PreviewPanel::shown() == nullptr; });
}

// Programs of the desktop that share, as fakes first on PATH: each writes its arguments, one a line.
struct SharingTest : SelectionCommandsMenuTest {
    // Only the fakes: what the desktop has installed stays out of the menus.
    SharingTest() { setenv("PATH", programs.string().c_str(), 1); }
    // The environment belongs to the process, so without this later tests would search for
    // programs in a folder that no longer exists.
    ~SharingTest() override { setenv("PATH", oldPath.c_str(), 1); }
    void program(const std::string& name, const std::string& body) const
    {
        std::ofstream(programs / name) << "#!/bin/sh\n" << body;
        fs::permissions(programs / name, fs::perms::owner_all);
    }
    // A program that records its arguments in <name>.out, then exits with `status`.
    void recorder(const std::string& name, int status = 0) const
    {
        // mv is called by its full path because PATH now leads to the fakes only; printf and echo
        // are built into the shell. The line on standard error is what a failing share is expected
        // to quote.
        program(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\" && /bin/mv \"$0.part\" \"$0.out\"\n"
                      "echo 'no mailer' >&2\nexit " + std::to_string(status) + "\n");
    }
    // Leaves hidden items out, so a menu can hold more actions than this returns.
    static std::vector<std::string> titles(const QMenu& menu)
    {
        std::vector<std::string> shown;
        for (const QAction* item : menu.actions())
            if (item->isVisible())
                shown.push_back(item->text().toStdString());
        return shown;
    }

    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    test::TempFolder programsFolder;
    fs::path programs = programsFolder.path;
};

TEST_F(SharingTest, MailAttachesTheFirstRowAndTheDevicesFollowTheirListing)
{
    recorder("xdg-email");
    // Lists two devices as an id followed by a name. The second has an id and no name, so the menu
    // is expected to call it by its id, "c3".
    program("kdeconnect-cli", "[ \"$1\" = --list-available ] && printf 'a1b2 Phone\\nc3 \\n'\n");
    QMenu& sharing = *menu().action(Action::sharing)->menu();
    // Emitting the signal by hand fills the menu as opening it would, without a popup on the
    // screen.
    emit sharing.aboutToShow();
    EXPECT_TRUE(sharing.actions().empty()) << "no rows: nothing to share";

    list().selectAll();
    emit sharing.aboutToShow();
    // Before the devices are listed, the menu offers mail; once they are, a menu that opens shows them.
    ASSERT_FALSE(sharing.actions().empty());
    EXPECT_EQ(sharing.actions().front()->text(), "Mail");
    runUntil([&] {
        emit sharing.aboutToShow();
        return titles(sharing) == std::vector<std::string>{"Mail", "Phone", "c3"};
    });
    // The toolbar's menu keeps its own title item first.
    QMenu* button = window->toolbar()->item("sharing")->menu();
    emit button->aboutToShow();
    EXPECT_EQ(titles(*button), (std::vector<std::string>{"Mail", "Phone", "c3"}));
    // Three visible titles but four actions: the extra one is the hidden title item.
    EXPECT_EQ(button->actions().size(), 4);

    sharing.actions().front()->trigger();
    // Three rows are selected, yet mail gets only the first of them as its attachment.
    EXPECT_EQ(linesOnceWritten(programs / "xdg-email.out"),
              (std::vector<std::string>{"--attach", (tree / "a.txt").string()}));
}

TEST_F(SharingTest, AShareThatFailsSaysWhat)
{
    recorder("xdg-email", 3);
    test::AlertAnswerer answerer("OK");
    list().selectAll();
    QMenu& sharing = *menu().action(Action::sharing)->menu();
    emit sharing.aboutToShow();
    sharing.actions().front()->trigger();
    runUntil([&] { return !answerer.seen.empty(); });
    EXPECT_EQ(answerer.seen, (std::vector<std::string>{"Couldn't share with Mail: no mailer"}));

    // Without the program at all.
    fs::remove(programs / "xdg-email");
    // The menu is not opened again, so the action made while the program existed is triggered
    // after its removal. The failure has to be noticed when the program is started.
    sharing.actions().front()->trigger();
    runUntil([&] { return answerer.seen.size() == 2; });
    EXPECT_EQ(answerer.seen.back(), "Couldn't share with Mail: xdg-email isn't installed.");
}

} // namespace
} // namespace tarnivo

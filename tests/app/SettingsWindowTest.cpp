/*
 * Drives the real Settings window the way a user does, by clicks, keys, drops and file dialogs,
 * and checks what reaches the DefaultsStore and what the widgets then show. SettingsWindow keeps
 * one shared window: show() or showFavorites() makes it or brings it back, paneView() gives a
 * pane's widgets, and closeShared() followed by the posted deletes ends it. Widgets are mostly
 * found by object name, such as the stored key of a switch. The fixture's Environment replaces the
 * folder picker and counts companion calls, and a test may change it before showing the window.
 * The last test watches a column change arrive in an open query window.
 */
#include "app/SettingsWindow.h"

#include "network/peer/NetworkRequestKeys.h"
#include "results/ui/QtIconSource.h"
#include "companion/CompanionSettings.h"

#include <fstream>
#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "content/search/ContentSearchType.h"
#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "platform/tags/LabelTagManager.h"
#include "query/FavoriteFolders.h"
#include "results/Column.h"
#include "search/IgnoreItems.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/platform_secret/PrivateSecretStore.h"
#include "tests/window_ui/WindowTestSupport.h"

namespace tarnivo {
namespace {

class SettingsWindowTest : public test::WidgetsTest {
  protected:
    // The secret store, the main queue and the registered defaults are things a window relies on,
    // so they are set up before any test can show one.
    SettingsWindowTest()
    {
        test::usePrivateSecretStore(folder.path / "data"); // no device is paired
        MainQueue::bind(std::make_shared<QtMainQueue>());
        Preferences::startup(std::string("1"), store);
    }
    ~SettingsWindowTest() override
    {
        // The window goes first, while the main queue is still bound and the store and tags it
        // points to are alive. closeShared may leave the delete posted, so it is delivered by
        // hand.
        SettingsWindow::closeShared();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainQueue::unbind();
    }

    // Finds a widget by object name in a pane of the shared window, which must already be shown. A
    // missing widget is recorded as a failure but does not stop the test, so null is returned and
    // a caller that goes on to use the widget should check it.
    template <class T>
    T* find(const QString& pane, const QString& name)
    {
        T* widget = SettingsWindow::shared()->paneView(pane)->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // The pane as the screen shows it: every control it places lies in the picture with something drawn
    // in its place, and is enabled exactly when `enabled` says.
    void expectPainted(const QString& pane, const std::function<bool(QWidget*)>& enabled)
    {
        SettingsWindow* window = SettingsWindow::shared();
        window->select(pane);
        QWidget* view = window->paneView(pane);
        runUntil([&] { return view->isVisible(); });
        const QImage picture = view->grab().toImage();
        const auto controls = view->findChildren<QWidget*>();
        ASSERT_FALSE(controls.isEmpty());
        for (QWidget* control : controls) {
            if (!qobject_cast<QAbstractButton*>(control) && !qobject_cast<QComboBox*>(control) &&
                !qobject_cast<QAbstractItemView*>(control) && !qobject_cast<QKeySequenceEdit*>(control))
                continue;
            bool partOfAControl = false; // a list's scroll bars and corner button, the recorder's clear button
            for (QWidget* up = control->parentWidget(); up && up != view; up = up->parentWidget())
                partOfAControl = partOfAControl || qobject_cast<QAbstractItemView*>(up) ||
                                 qobject_cast<QKeySequenceEdit*>(up);
            if (partOfAControl)
                continue;
            SCOPED_TRACE(control->objectName().toStdString() + " " + pane.toStdString());
            const QRect place(control->mapTo(view, QPoint(0, 0)), control->size());
            ASSERT_TRUE(control->isVisible());
            ASSERT_TRUE(picture.rect().contains(place));
            std::set<QRgb> colours;
            // Samples every second pixel each way, so a 20 × 20 control gives 100 samples. An
            // empty place has a single colour; a drawn one has at least two.
            for (int y = place.top(); y <= place.bottom(); y += 2)
                for (int x = place.left(); x <= place.right(); x += 2)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 1u) << "nothing drawn";
            EXPECT_EQ(control->isEnabled(), enabled(control));
        }
    }

    // Answers the next file dialog the pane opens, once it lists `count` items of `where`: checks how it
    // chooses, types the names and confirms.
    void answerPathsDialog(const std::filesystem::path& where, int count, const QString& typed,
                           QFileDialog::FileMode mode, QAbstractItemView::SelectionMode selection)
    {
        // This has to be set up before the click that opens the dialog: the modal dialog holds
        // that click until it closes, so only a timer can act meanwhile. Every 10 ms the callback
        // looks for the dialog and returns until it is ready.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [=, placed = false]() mutable {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // `placed` turns true on the first tick that sees the dialog, so the directory is set
            // once and not again while it is being listed.
            if (!std::exchange(placed, true))
                dialog->setDirectory(QString::fromStdString(where.string()));
            auto* list = dialog->findChild<QListView*>("listView");
            // The file system model fills in the background, so the row count is the sign that the
            // folder is listed. With hidden items shown, a folder of A, B and .C must reach 3.
            if (!list || list->model()->rowCount(list->rootIndex()) != count)
                return;
            timer->deleteLater();
            EXPECT_EQ(dialog->fileMode(), mode);
            EXPECT_EQ(list->selectionMode(), selection);
            EXPECT_TRUE(dialog->filter() & QDir::Hidden);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed);
            // accept is not public in QFileDialog, so it is called by name as a slot.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        timer->start(10);
    }
    // Sends a drag of `path` over the view and, when it is taken, its drop; answers whether it was taken.
    static bool drop(QAbstractItemView* view, const std::filesystem::path& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        // The events go to the viewport, the part of an item view that receives drags. A refused
        // enter ends the attempt, as in a real drag, where no drop would follow.
        const QPoint at = view->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        // Both copy and link are offered, so choosing link is the view's own doing: the item is
        // referred to, not copied.
        EXPECT_EQ(enter.dropAction(), Qt::LinkAction);
        QDropEvent dropped(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &dropped);
        return dropped.isAccepted();
    }

    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    ContentSearchTypeSettings contentTypes{store};
    // Members are built in the order they stand in, so this stores two tags before `tags` is made
    // over the same store. The bool only gives the call a place in that order; the Utilities pane
    // counts these two.
    bool knownTags = store.set("tags", DefaultsValue::array({"Red", "Work"}));
    LabelTagManager tags{store, [](const std::string&) { return Result<std::vector<std::string>>(std::vector<std::string>()); }};
    int companionCalls = 0;
    std::vector<std::string> chosen;
    // What the test's window is made with.
    SettingsWindow::Environment settings{
        .defaults = &store,
        .contentTypes = &contentTypes,
        .tags = &tags,
        .companionChanged = [this] { ++companionCalls; },
        .choosePaths = [this](QWidget*, SettingsWindow::PathChoice) { return chosen; }};
};

TEST_F(SettingsWindowTest, ThePanesInListOrderAndTheLastSelectionKeptForTheRun)
{
    SettingsWindow* window = SettingsWindow::show(settings);
    EXPECT_EQ(window->paneTitles(),
              (QStringList{"General", "Caching", "Content Search", "Sidebar", "Columns", "Favorites", "Ignore List",
                           "Utilities"}));
    EXPECT_EQ(SettingsWindow::show(settings), window) << "at most one Settings window";
    // A shortcut is matched only in the active window, hence the wait before the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60'000));
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier); // the Close key closes it
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SettingsWindow::shared(), nullptr);
    window = SettingsWindow::show(settings);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Leaves only the window's top left corner, about 100 pixels each way, on the screen; showing
    // it again has to bring the whole frame back.
    window->move(area.bottomRight() - QPoint(100, 100));
    SettingsWindow::show(settings);
    EXPECT_TRUE(area.contains(window->frameGeometry())) << "shown inside the screen";
    window->showMinimized();
    SettingsWindow::show(settings);
    EXPECT_FALSE(window->isMinimized()) << "a minimized window comes back";
    window->select("Columns");
    SettingsWindow::closeShared();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SettingsWindow::shared(), nullptr);
    // A new window is made here, so the title comes from a selection kept outside the window.
    // General is selected again afterwards because that selection outlives this test.
    EXPECT_EQ(SettingsWindow::show(settings)->selectedTitle(), "Columns");
    SettingsWindow::shared()->select("General");
}

// Every row of the list carries its pane's picture, and each content type its type's icon at 20 × 20.
TEST_F(SettingsWindowTest, TheListRowsAndTheContentTypesShowTheirIcons)
{
    QtIconSource::install(); // the program's own theme, where the desktop's has none
    SettingsWindow* window = SettingsWindow::show(settings);
    auto* list = window->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    std::vector<QImage> pictures;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        SCOPED_TRACE(item->text().toStdString());
        const QImage picture = item->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(picture.isNull());
        // Compares each picture with all earlier ones, so with eight panes 28 pairs are checked.
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << "each pane a picture of its own";
        pictures.push_back(picture);
    }
    for (const char* title : {"Zip Directories", "Zip Contents", "Tar Directories", "Tar Contents"}) {
        SCOPED_TRACE(title);
        auto* box = find<QCheckBox>("Content Search", title);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->icon().pixmap(20, 20).isNull());
        EXPECT_EQ(box->iconSize(), QSize(20, 20));
    }
}

TEST_F(SettingsWindowTest, EachPaneIsPaintedWithItsControlsEnabledAsTheirStateSays)
{
    store.set("historyEnabled", false);
    SettingsWindow::show(settings);
    // Three controls start disabled: historyMaxCount because history was turned off above,
    // hotKeyShortcut because the hot key switch is off by default, and forgetPairedDevices because
    // nothing is paired.
    expectPainted("General", [](QWidget* control) {
        return control->objectName() != "historyMaxCount" && control->objectName() != "hotKeyShortcut" &&
               control->objectName() != "forgetPairedDevices";
    });
    EXPECT_FALSE(find<QCheckBox>("General", "historyEnabled")->isChecked());
    EXPECT_EQ(find<QComboBox>("General", "listTextSize")->currentText(), "12");
    expectPainted("Columns", [](QWidget*) { return true; });
    EXPECT_TRUE(find<QCheckBox>("Columns", "dateModifiedIsVisible")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("Columns", "pathIsVisible")->isChecked());
    expectPainted("Sidebar", [](QWidget*) { return true; });
    EXPECT_FALSE(find<QCheckBox>("Sidebar", "sidebarShouldShowHistory")->isChecked());
    expectPainted("Content Search", [](QWidget*) { return true; });
    EXPECT_TRUE(find<QCheckBox>("Content Search", "Zip Directories")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("Content Search", "Tar Contents")->isChecked());
    // With no row selected, the buttons that act on a selected favorite are off; the same goes for
    // the delete button of the ignore list.
    expectPainted("Favorites", [](QWidget* control) {
        return control->objectName() != "deleteFavorite" && control->objectName() != "setAsDownloadsButton";
    });
    expectPainted("Ignore List", [](QWidget* control) { return control->objectName() != "deleteButton"; });
    expectPainted("Utilities", [](QWidget*) { return true; });
    EXPECT_EQ(find<QLabel>("Utilities", "tagCount")->text().toStdString(),
              "Clear the cache of known tags. There are 2 tag(s) in the cache.");
}

TEST_F(SettingsWindowTest, AChangeMadeHereIsStoredAndOneMadeElsewhereShowsAtOnce)
{
    SettingsWindow::show(settings);
    auto* size = find<QComboBox>("General", "listTextSize");
    // activated is the signal a combo box sends for a choice by the user; a change of index from
    // code would not send it.
    size->activated(size->findText("15"));
    EXPECT_EQ(test::readBack(store).integer("listTextSize"), 15);

    find<QCheckBox>("Content Search", "Zip Contents")->click();
    // Only the type that was touched is stored; the others stay at their defaults and out of the
    // dictionary.
    EXPECT_EQ(test::readBack(store).dictionary("contentSearchEnabledTypes"),
              DefaultsValue({{"zipContents", true}}));

    auto* tagsColumn = find<QCheckBox>("Columns", "tagsIsVisible");
    store.set("tagsIsVisible", true); // the results header's menu
    // The change and its announcement come from outside the window, and the pane may need a turn
    // of the loop to follow, hence the wait.
    Preferences::PostDidChangeNotification();
    runUntil([&] { return tagsColumn->isChecked(); });

    find<QCheckBox>("General", "historyEnabled")->click();
    EXPECT_FALSE(find<QComboBox>("General", "historyMaxCount")->isEnabled());
}

TEST_F(SettingsWindowTest, TheRecorderRecordsOnlyWhileTheHotKeyIsOnAndKeepsWhatItStored)
{
    int shortcutChanges = 0;
    settings.companionChanged = [] {};
    settings.shortcutChanged = [&] { ++shortcutChanges; };
    settings.choosePaths = nullptr;
    store.set("bringToFrontHotKey", false);
    SettingsWindow::show(settings);
    auto* recorder = find<QKeySequenceEdit>("General", "hotKeyShortcut");
    EXPECT_FALSE(recorder->isEnabled());
    // Nothing stored: the field shows the key the companion uses then.
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::Key_F1));
    find<QCheckBox>("General", "bringToFrontHotKey")->click();
    ASSERT_TRUE(recorder->isEnabled());

    // Setting the sequence from code does not end the recording, so editingFinished is sent by
    // hand, as it would be after typing.
    recorder->setKeySequence(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
    recorder->editingFinished();
    // Key and modifiers are stored apart: Key_Space is 0x20, and Ctrl 0x04000000 with Alt
    // 0x08000000 gives 0x0C000000.
    EXPECT_EQ(CompanionSettings::hotKey(test::readBack(store)),
              (HotKey{Qt::Key_Space, int(Qt::ControlModifier | Qt::AltModifier)}));
    EXPECT_EQ(shortcutChanges, 1);

    // Switching the hot key off disables the field but leaves the stored shortcut and the shown
    // keys, so switching it on again needs no new recording.
    find<QCheckBox>("General", "bringToFrontHotKey")->click();
    EXPECT_FALSE(recorder->isEnabled());
    EXPECT_EQ(recorder->keySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space));
    EXPECT_TRUE(CompanionSettings::hotKey(store).has_value());
    EXPECT_EQ(shortcutChanges, 1) << "the switch re-evaluates the login item, not the shortcut";
}

// A device that pairs while the pane is open shows there without a control being touched.
TEST_F(SettingsWindowTest, TheNetworkRowFollowsPairingsWhileThePaneIsOpen)
{
    SettingsWindow::show(settings);
    auto* forget = find<QPushButton>("General", "forgetPairedDevices");
    ASSERT_NE(forget, nullptr);
    EXPECT_FALSE(forget->isEnabled());
    // The key is added without going through the window, so the button can only change if the pane
    // follows pairings by itself.
    NetworkRequestKeys::addKey("0A0B0C0D-0000-4000-8000-0000000000CC", "token");
    runUntil([&] { return forget->isEnabled(); });
    EXPECT_TRUE(forget->isEnabled());
    NetworkRequestKeys::forgetAllPairedDevices();
    runUntil([&] { return !forget->isEnabled(); });
    EXPECT_FALSE(forget->isEnabled());
}

TEST_F(SettingsWindowTest, TheMenuBarIconAsksFirstAndCancelTurnsItOffAgain)
{
    // Off at first, although on by default, so that the click below turns it on and raises the
    // question.
    store.set("showInMenuBar", false);
    SettingsWindow::show(settings);
    auto* icon = find<QCheckBox>("General", "showInMenuBar");
    test::AlertAnswerer answerer("Cancel");
    icon->click();
    // Waits for both the alert and the box going back, since the answer may arrive after the click
    // has returned.
    runUntil([&] { return !answerer.seen.empty() && !icon->isChecked(); });
    EXPECT_FALSE(test::readBack(store).boolValue("showInMenuBar"));
    EXPECT_EQ(companionCalls, 2) << "once when switched on, once when cancelled";
}

TEST_F(SettingsWindowTest, TheIgnoreListAddsAFolderOnceAndDeletesTheSelectedEntry)
{
    SettingsWindow::show(settings);
    SettingsWindow::shared()->select("Ignore List");
    auto* table = find<QListWidget>("Ignore List", "ignoreTable");
    // Reads the headings too, since they are rows of the same list; the row numbers used below
    // count them.
    auto rows = [&] {
        QStringList texts;
        for (int row = 0; row < table->count(); ++row)
            texts << table->item(row)->text();
        return texts;
    };
    EXPECT_EQ(rows(), (QStringList{"Extensions", "Files & Folders"}));
    chosen = {"/data/Zeta", "/data/alpha"};
    auto* addFolder = SettingsWindow::shared()->paneView("Ignore List")->findChildren<QPushButton*>().at(0);
    addFolder->click();
    // The second click picks the same two folders again and must add nothing.
    addFolder->click();
    // From a chosen file only the extension is kept, in its own spelling: notes.TXT gives .TXT.
    chosen = {"/data/notes.TXT"};
    SettingsWindow::shared()->paneView("Ignore List")->findChildren<QPushButton*>().at(1)->click();
    EXPECT_EQ(rows(), (QStringList{"Extensions", ".TXT", "Files & Folders", "/data/Zeta", "/data/alpha"}));
    EXPECT_FALSE(table->item(0)->flags() & Qt::ItemIsSelectable);

    auto* remove = find<QPushButton>("Ignore List", "deleteButton");
    EXPECT_FALSE(remove->isEnabled());
    // Row 3 is /data/Zeta: rows 0 and 2 are the headings and row 1 is .TXT.
    table->setCurrentRow(3);
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(rows(), (QStringList{"Extensions", ".TXT", "Files & Folders", "/data/alpha"}));
    EXPECT_EQ(test::readBack(store).array("ignoreFolders"), DefaultsValue::array({"/data/alpha"}));
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(SettingsWindowTest, FavoritesAddEachChosenFolderAndTheDownloadsButtonFollowsTheSelection)
{
    SettingsWindow::showFavorites(settings);
    EXPECT_EQ(SettingsWindow::shared()->selectedTitle(), "Favorites");
    auto* table = find<QTableWidget>("Favorites", "favoritesTable");
    // Two of the three folders are called Projects, and favorites are keyed by name, so the second
    // must get a name of its own or it would replace the first.
    chosen = {"/w/Projects/", "/w/other/Projects/", "/w/Downloads/"};
    SettingsWindow::shared()->paneView("Favorites")->findChildren<QPushButton*>().at(0)->click();
    ASSERT_EQ(table->rowCount(), 3);
    std::set<QString> names;
    for (int row = 0; row < 3; ++row)
        names.insert(table->item(row, 0)->text());
    EXPECT_EQ(names.size(), 3u);

    auto* downloads = find<QPushButton>("Favorites", "setAsDownloadsButton");
    auto* remove = find<QPushButton>("Favorites", "deleteFavorite");
    // A downloads name is expected once the folders are added; the button is on for each row but
    // the one with that name.
    const std::string downloadsName = *FavoriteFolders(store).downloadsName();
    for (int row = 0; row < 3; ++row) {
        table->selectRow(row);
        EXPECT_TRUE(remove->isEnabled());
        EXPECT_EQ(downloads->isEnabled(), table->item(row, 0)->text().toStdString() != downloadsName);
    }
    table->clearSelection();
    EXPECT_FALSE(downloads->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    // Picks a row that is not the downloads folder yet: row 0, or row 1 if row 0 already is.
    const int other = table->item(0, 0)->text().toStdString() == downloadsName ? 1 : 0;
    table->selectRow(other);
    const std::string first = table->item(other, 0)->text().toStdString();
    downloads->click();
    EXPECT_EQ(test::readBack(store).string("RememberedFoldersDownloadsFolderName"), first);
    table->selectRow(0);
    const std::string removed = table->item(0, 0)->text().toStdString();
    remove->click();
    EXPECT_EQ(FavoriteFolders(store).keyFolderPairs.count(removed), 0u);
    EXPECT_EQ(table->rowCount(), 2);
}

TEST_F(SettingsWindowTest, TheAddDialogsChooseSeveralFoldersOrSeveralItemsHiddenOnesListed)
{
    settings.companionChanged = [] {};
    settings.choosePaths = nullptr; // the real dialogs
    const auto place = folder.path / "place";
    for (auto name : {"A", "B", ".C"})
        std::filesystem::create_directories(place / name);
    SettingsWindow::showFavorites(settings);
    // The quoted names make the dialog take several at once, and the count of 3 includes the
    // hidden .C.
    answerPathsDialog(place, 3, R"("A" "B" ".C")", QFileDialog::Directory,
                      QAbstractItemView::ExtendedSelection);
    SettingsWindow::shared()->paneView("Favorites")->findChildren<QPushButton*>().at(0)->click();
    auto paths = FavoriteFolders(store).paths();
    // The test does not depend on the stored order, so the paths are sorted first; .C comes before
    // A because a dot is a smaller character.
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{(place / ".C").string(), (place / "A").string(),
                                               (place / "B").string()}));

    // The ignore list takes files and folders alike.
    const auto items = folder.path / "items";
    std::filesystem::create_directories(items / "Zeta");
    std::ofstream(items / "notes.txt") << "x";
    SettingsWindow::shared()->select("Ignore List");
    answerPathsDialog(items, 2, R"("Zeta" "notes.txt")", QFileDialog::Directory,
                      QAbstractItemView::ExtendedSelection);
    SettingsWindow::shared()->paneView("Ignore List")->findChildren<QPushButton*>().at(0)->click();
    EXPECT_EQ(test::readBack(store).array("ignoreFolders"),
              DefaultsValue::array({(items / "Zeta").string(), (items / "notes.txt").string()}));
    // An extension is taken from one file at a time, so this dialog is expected in single
    // selection.
    answerPathsDialog(items, 2, "notes.txt", QFileDialog::Directory, QAbstractItemView::SingleSelection);
    SettingsWindow::shared()->paneView("Ignore List")->findChildren<QPushButton*>().at(1)->click();
    EXPECT_TRUE(IgnoreItems(store).containsExtension("txt"));
}

TEST_F(SettingsWindowTest, TheFavouritesTakeADroppedItemNotAlreadyThere)
{
    SettingsWindow::showFavorites(settings);
    auto* table = find<QTableWidget>("Favorites", "favoritesTable");
    const auto projects = folder.path / "Projects";
    std::filesystem::create_directories(projects);
    ASSERT_TRUE(drop(table, projects));
    EXPECT_EQ(FavoriteFolders(store).paths(), std::vector<std::string>{projects.string()});
    EXPECT_EQ(table->rowCount(), 1);
    // The folder is already a favorite, so the drag is refused on entry and no drop is sent.
    EXPECT_FALSE(drop(table, projects));
    EXPECT_EQ(table->rowCount(), 1);
}

TEST_F(SettingsWindowTest, TheIgnoreListTakesADroppedFolderByPathAndAFileByExtension)
{
    SettingsWindow::show(settings)->select("Ignore List");
    auto* table = find<QListWidget>("Ignore List", "ignoreTable");
    const auto build = folder.path / "build";
    std::filesystem::create_directories(build / "inner");
    for (auto name : {"notes.md", "more.md", "README", ".env"})
        std::ofstream(folder.path / name) << "x";
    struct Case {
        std::filesystem::path dropped;
        bool taken;
    };
    // The order matters, as a drop is judged against those before it: inner is refused because
    // build already covers it, and more.md because notes.md has put .md on the list. .env is taken
    // by its path, since a leading dot does not start an extension.
    for (const auto& [dropped, taken] : std::vector<Case>{{build, true},
                                                          {build / "inner", false},
                                                          {folder.path / "notes.md", true},
                                                          {folder.path / "more.md", false},
                                                          {folder.path / "README", true},
                                                          {folder.path / ".env", true}})
        EXPECT_EQ(drop(table, dropped), taken) << dropped;
    EXPECT_EQ(test::readBack(store).array("ignoreFolders"),
              DefaultsValue::array({build.string(), (folder.path / ".env").string()}));
    // The list shows its entries sorted, .env before build, although build was stored first.
    QStringList rows;
    for (int row = 0; row < table->count(); ++row)
        rows << table->item(row)->text();
    EXPECT_EQ(rows, (QStringList{"Extensions", ".md", "Files & Folders",
                                 QString::fromStdString((folder.path / ".env").string()),
                                 QString::fromStdString(build.string())}));
}

TEST_F(SettingsWindowTest, ClearEmptiesTheKnownTags)
{
    SettingsWindow::show(settings);
    SettingsWindow::shared()->paneView("Utilities")->findChild<QPushButton*>()->click();
    EXPECT_EQ(test::readBack(store).array("tags"), DefaultsValue::array());
    EXPECT_EQ(find<QLabel>("Utilities", "tagCount")->text().toStdString(),
              "Clear the cache of known tags. There are 0 tag(s) in the cache.");
}

} // namespace
} // namespace tarnivo

namespace tarnivo {
namespace {

struct SettingsReachOpenWindowsTest : test::WindowsTest {};

TEST_F(SettingsReachOpenWindowsTest, AColumnSwitchedOnInSettingsShowsInTheOpenQueryWindowAtOnce)
{
    QueryWindowController::newQueryWindow(environment);
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u);
    QTreeView* results = nullptr;
    // The window may hold several tree views; the results are told apart by having enough columns
    // for Column::tags to be one of them.
    for (auto* tree : QueryWindowController::allQueryWindows().front()->findChildren<QTreeView*>())
        if (tree->header()->count() > int(Column::tags))
            results = tree;
    ASSERT_NE(results, nullptr);
    // The column has to be hidden at first, or the check after the click would prove nothing.
    ASSERT_TRUE(results->isColumnHidden(int(Column::tags)));

    SettingsWindow::show({.defaults = defaults.get(), .companionChanged = [] {}})->select("Columns");
    SettingsWindow::shared()->paneView("Columns")->findChild<QCheckBox*>("tagsIsVisible")->click();
    // The test turns no loop between the click and this check, so the change has to arrive within
    // the click itself.
    EXPECT_FALSE(results->isColumnHidden(int(Column::tags)));
    SettingsWindow::closeShared();
}

} // namespace
} // namespace tarnivo

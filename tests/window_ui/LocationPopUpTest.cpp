/*
 * Tests the location pop-up with its menu, the magnifying glass that opens a combo box, and the
 * folder chooser dialog. The fixture gives them a temporary settings store and a fixed model of
 * two volumes, so the menu's volume names are known beforehand. Picks and shortcuts go in through
 * the widget, and the results are read from its text, its location and a delegate that counts
 * searches. Modal dialogs block the test, so repeating timers started beforehand fill in and close
 * them from inside the dialog's own event loop.
 */
#include "window/ui/FolderChooser.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/MagnifyingGlassPopupClick.h"

#include "core/Preferences.h"
#include "core/ui/QtMainQueue.h"
#include "platform/bookmarks/Security.h"
#include "sidebar/GroupStore.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QMouseEvent>
#include <QTreeView>

namespace tarnivo {
namespace {

// The count lets a test wait for the first and then the second search, instead of checking right
// after the input.
struct FakeWindow final : LocationPopupDelegate {
    int searches = 0;
    void doSearch() override { ++searches; }
};

class LocationPopUpTest : public test::WidgetsTest {
  protected:
    LocationPopUpTest()
    {
        MainQueue::bind(std::make_shared<QtMainQueue>());
        Preferences::startup(std::nullopt, store);
        // Names are looked up by path: "/" becomes "System" and "/media/u/Backup" becomes
        // "Backup".
        VolumeModel::setShared(std::make_shared<VolumeModel>(
            std::vector<DiskInfo>{{.url = "/"}, {.url = "/media/u/Backup"}}, xdg.root.path.string(),
            std::map<std::string, std::string>{{"/", "System"}, {"/media/u/Backup", "Backup"}}));
    }
    // This body runs before the members are destroyed, so the shared model and the queue are let
    // go while the store and its folder still exist.
    ~LocationPopUpTest() override
    {
        VolumeModel::setShared(nullptr);
        MainQueue::unbind();
    }

    // The order of these members matters: the store's path comes from xdg, and security and groups
    // are built on the store. Destruction runs the other way round.
    test::ScopedXdg xdg;
    DefaultsStore store{xdg.dir("config") / "defaults.json"};
    Security security{store};
    GroupStore groups{store};
};

TEST_F(LocationPopUpTest, DrawsTheMenuAndHandsPicksAndShortcutsBack)
{
    LocationPopUp popup(nullptr, {.defaults = &store, .security = &security, .groups = &groups});
    auto window = std::make_shared<FakeWindow>();
    popup.setDelegate(window);
    EXPECT_EQ(popup.objectName(), "searchLocationPopup");
    runUntil([&] { return popup.count() > 6; });
    // One combo box row per menu entry, separators included, so an index counts them too: 6 is a
    // separator, 7 is System and 8 is Backup.
    ASSERT_EQ(std::size_t(popup.count()), popup.controller()->menu().size());
    EXPECT_EQ(popup.currentText(), "in home");
    EXPECT_EQ(popup.itemText(7), "System");
    EXPECT_TRUE(popup.itemText(6).isEmpty()); // a separator
    auto* items = qobject_cast<QStandardItemModel*>(popup.model());
    EXPECT_FALSE(items->item(popup.findText("Edit Groups..."))->isEnabled());

    QStringList keys;
    for (QAction* action : popup.actions())
        keys << action->shortcut().toString();
    // The order is checked as well, because the first action is triggered further down and has to
    // be the Ctrl+0 one.
    EXPECT_EQ(keys, (QStringList{"Ctrl+0", "Ctrl+1", "Ctrl+L"}));

    // Setting the current index from code would not emit activated, so the signal is emitted by
    // hand to stand for a user's pick.
    emit popup.activated(8);
    runUntil([&] { return window->searches == 1; });
    EXPECT_EQ(popup.currentText(), "Backup");
    EXPECT_EQ(popup.location()->locationURLs(), std::vector<std::string>{"/media/u/Backup"});

    popup.actions().front()->trigger();
    runUntil([&] { return window->searches == 2; });
    EXPECT_EQ(popup.currentText(), "System");

    // Closed: a rebuild no longer reaches the widget.
    popup.dispose();
    popup.controller()->rebuildSearchLocationPopup();
    // Gives anything the rebuild has queued the chance to run before the text is checked.
    QApplication::processEvents();
    EXPECT_EQ(popup.currentText(), "System");
}

TEST_F(LocationPopUpTest, TheMagnifyingGlassOpensItsPopUp)
{
    MagnifyingGlassPopupClick glass;
    const auto click = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&glass, &press);
    };
    // popupButton is still unset here, so this press must get through without a button to open.
    click(); // no button: nothing
    QComboBox button;
    // The items are needed: QComboBox opens no list when it is empty.
    button.addItems({"a", "b"});
    button.show();
    glass.popupButton = &button;
    click();
    EXPECT_TRUE(button.view()->isVisible());
    EXPECT_FALSE(glass.pixmap().isNull());
}

TEST_F(LocationPopUpTest, TheChooserIsOurOwnDialogForSeveralFolders)
{
    bool changedTo = false;
    for (bool withCheck : {false, true}) {
        // The callback stores the opposite of what it receives. changedTo starts false, and
        // unticking the box passes false, which makes it true; if the callback never ran, it would
        // stay false and the last check would fail.
        auto dialog = FolderChooser::makeDialog(
            nullptr, {.searchAllFileTypesCheck = withCheck, .searchAllFileTypesOn = true,
                      .searchAllFileTypesChanged = [&](bool on) { changedTo = !on; }});
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->filter() & QDir::Hidden);
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
        // The dialog can show its folders as a list or as a tree, so both views must allow several
        // to be selected. These child widgets belong to Qt's own dialog and would not be found in
        // a native one.
        for (auto* view : {static_cast<QAbstractItemView*>(dialog->findChild<QListView*>("listView")),
                           static_cast<QAbstractItemView*>(dialog->findChild<QTreeView*>("treeView"))}) {
            ASSERT_TRUE(view);
            EXPECT_EQ(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        }
        auto* check = dialog->findChild<QCheckBox*>("searchAllFileTypes");
        // Checks both ways: the box exists when asked for and is missing otherwise.
        ASSERT_EQ(bool(check), withCheck);
        if (check) {
            EXPECT_EQ(check->text(), "Search all file types");
            EXPECT_TRUE(check->isChecked());
            check->setChecked(false);
            EXPECT_TRUE(changedTo);
        }
    }
}

TEST_F(LocationPopUpTest, SeveralFoldersComeBackInOneChoice)
{
    for (const char* name : {"Alpha", "Beta"})
        std::filesystem::create_directories(xdg.root.path / name);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Ticks that come before the dialog is up find no QFileDialog and do nothing; a later one
        // tries again.
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->setDirectory(QString::fromStdString(xdg.root.path.string()));
            // Quoted names are read as separate entries, relative to the directory set just
            // before, so this line stands for two folders.
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"Alpha\" \"Beta\"");
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        }
    });
    closer.start(5);
    FolderChooser chooser(nullptr);
    EXPECT_EQ(chooser.chooseFolders({}), (std::vector<std::string>{(xdg.root.path / "Alpha").string(),
                                                                   (xdg.root.path / "Beta").string()}));
}

TEST_F(LocationPopUpTest, ChoosingAWholeVolumeShowsTheAlertAndCancellingShowsNothing)
{
    LocationPopUp popup(nullptr, {.defaults = &store, .security = &security, .groups = &groups});
    runUntil([&] { return popup.count() > 6; });
    test::AlertAnswerer answerer("OK");
    // The dialog opens modally: confirm it on "/" (a whole volume), then cancel the next one.
    int dialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Counts the ticks that found a file dialog. The first is confirmed on "/" and later ones
        // are cancelled, so two calls to chooseLocation must end with a count of 2.
        if (++dialogs == 1) {
            dialog->setDirectory("/");
            dialog->selectFile("/");
            static_cast<QDialog*>(dialog)->accept();
        } else {
            dialog->reject();
        }
    });
    closer.start(5);
    EXPECT_FALSE(popup.controller()->chooseLocation(false, false));
    // Both calls return false, so the alerts tell them apart: one message after the whole volume
    // is refused, and still one after the cancel.
    EXPECT_EQ(answerer.seen, std::vector<std::string>{FolderChooser::wholeVolumeMessage});
    EXPECT_FALSE(popup.controller()->chooseLocation(false, false));
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(answerer.seen.size(), 1u);
    // Neither the refused volume nor the cancelled dialog may leave a bookmark behind.
    EXPECT_TRUE(security.bookmarkedLocations().empty());
}

} // namespace
} // namespace tarnivo

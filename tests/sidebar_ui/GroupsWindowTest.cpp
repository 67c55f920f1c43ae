/*
 * Drives the groups window through its widgets and checks what ends up in the group store. The
 * window is opened with callbacks that supply the caches and the chosen folders from fields of the
 * fixture. Tests click, trigger, send key and drop events or emit signals, let Qt handle what is
 * pending, then compare the list texts and the store. Alerts are answered by a helper set up
 * before the click that raises them.
 */
#include "sidebar/ui/GroupsWindow.h"

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "tests/query/FakeCache.h"

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

class GroupsWindowTest : public test::WidgetsTest {
  protected:
    // The window would outlive the test, and it was given pointers to this fixture's stores, so it
    // must go before they do. Deleting null does nothing when no window is open.
    void TearDown() override { delete GroupsWindow::shown(); }

    // The callbacks read caches and chosen when they are called, so a test can set them after the
    // window is open.
    GroupsWindow* open()
    {
        return GroupsWindow::show({.editor = {.store = &groups, .defaults = &defaults, .caches = [this] { return caches; }},
                                   .chooseFolders = [this] { return chosen; }});
    }
    std::string makeFolder(const std::string& name)
    {
        fs::create_directories(folder.path / name);
        return (folder.path / name).string();
    }
    QStringList texts(QListWidget* list) const
    {
        QStringList result;
        for (int row = 0; row < list->count(); ++row)
            result << list->item(row)->text();
        return result;
    }
    QPushButton* button(const char* name) const { return GroupsWindow::shown()->findChild<QPushButton*>(name); }
    QPushButton* titled(const QString& title) const
    {
        for (auto* candidate : GroupsWindow::shown()->findChildren<QPushButton*>())
            if (candidate->text() == title)
                return candidate;
        return nullptr;
    }
    QAction* action(QMenu* menu, const QString& title) const
    {
        for (QAction* candidate : menu->actions())
            if (candidate->text() == title)
                return candidate;
        return nullptr;
    }
    void settle() { QApplication::processEvents(); }

    // The order of these fields matters: defaults is a file in folder, and groups is built on
    // defaults.
    test::TempFolder folder;
    DefaultsStore defaults{folder.path / "defaults.json"};
    GroupStore groups{defaults};
    RegisteredCaches caches;
    std::optional<std::vector<std::string>> chosen;
};

TEST_F(GroupsWindowTest, OneWindowSortedWhenItOpens)
{
    for (const char* name : {"beta", "Alpha"})
        groups.newGroup()->name = name;
    auto* window = open();
    EXPECT_EQ(window->windowTitle(), "Groups");
    EXPECT_EQ(texts(window->groupsList()), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(window->groupsList()->currentItem()->text(), "Alpha"); // the first group when none is remembered

    groups.content.front()->name = "zeta"; // as if renamed elsewhere, without a sort
    EXPECT_EQ(open(), window);
    // A second sort would have moved beta ahead of zeta.
    EXPECT_EQ(groups.content.front()->name, "zeta");

    // Renaming in place saves at once.
    window->groupsList()->item(1)->setText("Beta");
    settle();
    groups.flush();
    // A second GroupStore reads what was written, not what groups holds in memory.
    EXPECT_EQ(GroupStore(defaults).content[1]->name, "Beta");
}

TEST_F(GroupsWindowTest, FillingAGroupAndRemovingIt)
{
    auto* window = open();
    auto* contents = window->contentsList();
    EXPECT_FALSE(window->findChild<QWidget*>("helpNote")->isHidden());
    EXPECT_FALSE(titled("Show in File Manager")->isEnabled());

    button("newGroup")->click();
    settle();
    EXPECT_EQ(texts(window->groupsList()), QStringList{"Untitled"});
    EXPECT_EQ(window->groupsList()->currentItem()->text(), "Untitled");
    // The new group's name field is open and has the keys, so Return names it and makes no other group.
    auto* nameField = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(nameField);
    nameField->setText("Trips");
    QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(nameField, &returnKey);
    settle();
    EXPECT_EQ(texts(window->groupsList()), QStringList{"Trips"});

    // "Add Cache" with no caches: one disabled "none".
    emit window->addMenu()->aboutToShow();
    // Emitting the signal stands in for opening the menu. The fixture's caches are empty, hence
    // the single entry.
    QMenu* cacheMenu = action(window->addMenu(), "Add Cache")->menu();
    ASSERT_EQ(cacheMenu->actions().size(), 1);
    EXPECT_EQ(cacheMenu->actions()[0]->text(), "none");
    EXPECT_FALSE(cacheMenu->actions()[0]->isEnabled());

    const auto one = makeFolder("One"), two = makeFolder("Two");
    // Set before the trigger, because the action asks the callback for its folders.
    chosen = std::vector<std::string>{one};
    action(window->addMenu(), "Add Disk or Folder...")->trigger();
    settle();
    EXPECT_EQ(texts(contents), QStringList{QString::fromStdString(one)});
    EXPECT_EQ(contents->selectedItems().size(), 1);

    // A folder dropped on the list joins the group; a file does not.
    std::ofstream(folder.path / "file.txt") << "x";
    QMimeData mime;
    // One folder and one file travel together: the drag is accepted as a whole, and the drop adds
    // Two alone.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(two)),
                  QUrl::fromLocalFile(QString::fromStdString((folder.path / "file.txt").string()))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(contents->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(contents->viewport(), &drop);
    settle();
    EXPECT_EQ(texts(contents), (QStringList{QString::fromStdString(one), QString::fromStdString(two)}));

    // Delete (the list's shortcut for "Remove") removes the selected rows without a question.
    contents->clearSelection();
    // An added row can come selected, as One did above, so the selection is cleared first;
    // otherwise more than this row could be removed.
    contents->item(0)->setSelected(true);
    auto* deleteKey = contents->findChild<QShortcut*>();
    ASSERT_NE(deleteKey, nullptr);
    EXPECT_EQ(deleteKey->key(), QKeySequence(Qt::Key_Delete));
    // The signal is emitted directly, so this does not depend on which widget has the keyboard
    // focus.
    emit deleteKey->activated();
    settle();
    EXPECT_EQ(texts(contents), QStringList{QString::fromStdString(two)});

    // A folder that has gone: the unavailable alert.
    fs::remove(two);
    contents->item(0)->setSelected(true);
    {
        // The answerer must exist before the click, and the braces end it before the one that
        // answers Remove is made.
        test::AlertAnswerer answerer("OK");
        titled("Show in File Manager")->click();
        EXPECT_EQ(answerer.seen, std::vector<std::string>{"The selected item appears to be unavailable."});
    }

    // Removing a group with folders asks first.
    test::AlertAnswerer answerer("Remove");
    button("removeGroup")->click();
    settle();
    // The group still lists Two although the folder is gone from disk, so the question is asked,
    // with the name typed above.
    EXPECT_EQ(answerer.seen,
              std::vector<std::string>{"Are you sure you wish to remove the group \"Trips\"? This cannot be undone."});
    EXPECT_TRUE(texts(window->groupsList()).isEmpty());
    EXPECT_TRUE(groups.content.empty());
}

} // namespace
} // namespace tarnivo

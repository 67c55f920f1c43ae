#include "window/ui/SelectionCommandsMenu.h"

#include "results/ui/ResultsOutlineView.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/QueryWindowContent.h"

#include <QClipboard>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;
using Action = ResultActions::Action;

struct SelectionCommandsMenuTest : test::WindowsTest {
    SelectionCommandsMenuTest()
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            std::ofstream(tree / name) << name;
        window = QueryWindowController::newQueryWindow();
        runUntil([&] { return window->isVisible(); });
        window->windowContentController()->showContentsOfDirectory(tree.string());
        runUntil([&] { return list().model()->rowCount() == 3; });
    }
    ResultsOutlineView& list() const { return *window->windowContent().resultsOutlineViewVC().resultsOutlineView(); }
    SelectionCommandsMenu& menu() const { return window->windowContent().selectionCommandsMenu(); }
    QString title(Action action) const
    {
        menu().validate();
        return menu().action(action)->text();
    }
    void clickRow(int row) const
    {
        const QRect cell = list().visualRect(list().model()->index(row, 0));
        QMouseEvent press(QEvent::MouseButtonPress, cell.center(), list().viewport()->mapToGlobal(cell.center()),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, cell.center(), list().viewport()->mapToGlobal(cell.center()),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &release);
    }

    test::TempFolder folder;
    fs::path tree = folder.path;
    QueryWindowController* window = nullptr;
};

TEST_F(SelectionCommandsMenuTest, TheMenuActsOnTheSelectedRowsNotOnARowClickedBefore)
{
    EXPECT_EQ(title(Action::copyItem), "Copy Item");
    EXPECT_FALSE(menu().action(Action::copyPath)->isEnabled());
    clickRow(0);
    EXPECT_EQ(title(Action::ignoreFolder), "Ignore “a.txt”");
    // The keyboard moves the selection on: the row clicked before is no longer acted on.
    list().selectionModel()->select(list().model()->index(2, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(title(Action::ignoreFolder), "Ignore “c.txt”");
    list().selectAll();
    EXPECT_EQ(title(Action::copyItem), "Copy 3 Items");
    menu().perform(Action::copyPath);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              (tree / "a.txt").string() + "\n" + (tree / "b.txt").string() + "\n" + (tree / "c.txt").string());
    menu().perform(Action::copyName);
    EXPECT_EQ(QApplication::clipboard()->text(), "a.txt\nb.txt\nc.txt");
}

TEST_F(SelectionCommandsMenuTest, MoveToTrashTakesTheRowsAwayWithTheirFiles)
{
    clickRow(1);
    menu().perform(Action::moveToTrash);
    menu().resultActions().waitForTrash();
    runUntil([&] { return list().model()->rowCount() == 2; });
    EXPECT_FALSE(fs::exists(tree / "b.txt"));
    EXPECT_TRUE(fs::exists(xdg.dir("data") / "Trash" / "files" / "b.txt"));
    EXPECT_TRUE(fs::exists(xdg.dir("data") / "Trash" / "info" / "b.txt.trashinfo"));
}

} // namespace
} // namespace tarnivo

#include "tests/window_ui/WindowTestSupport.h"
#include "platform/volumes/DiskInfoManager.h"
#include "results/ui/ResultsOutlineView.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace tarnivo {
namespace {

using test::WindowsTest;

std::vector<std::string> titles()
{
    std::vector<std::string> out;
    for (auto* window : QueryWindowController::allQueryWindows())
        out.push_back(window->windowTitle().toStdString());
    return out;
}

TEST_F(WindowsTest, TitlesCountEveryWindowEverMade)
{
    // Other tests of the run made windows before: the numbers go on from the first one made here.
    for (int i = 0; i < 3; ++i)
        QueryWindowController::newQueryWindow(environment);
    const std::string first = titles().front();
    const int n = first == "Find" ? 1 : std::stoi(first.substr(std::string("Find #").size()));
    QueryWindowController::allQueryWindows()[1]->close();
    QueryWindowController::newQueryWindow(environment);
    EXPECT_EQ(titles(), (std::vector<std::string>{queryWindowTitle(n), queryWindowTitle(n + 2), queryWindowTitle(n + 3)}));
}

TEST_F(WindowsTest, ANewWindowTakesTheSizeOfTheMainOneAndStepsDownRight)
{
    auto* first = QueryWindowController::newQueryWindow(environment);
    first->resize(400, 300);
    first->move(100, 150);
    runUntil([&] { return first->pos() == QPoint(100, 150); });
    auto* second = QueryWindowController::newQueryWindow(environment);
    EXPECT_EQ(second->size(), QSize(400, 300));
    EXPECT_EQ(second->frameGeometry().topLeft(), first->frameGeometry().topLeft() + QPoint(40, 40));
}

TEST_F(WindowsTest, OutsideRequestsUseTheWindowActivatedLast)
{
    auto* first = QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(environment, false);
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u);
    auto* second = QueryWindowController::newQueryWindow(environment);
    for (auto* window : {second, first, second}) {
        window->activateWindow();
        runUntil([&] { return QueryWindowController::mainQueryWindow() == window; });
        EXPECT_EQ(QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(environment, false), window);
    }
    EXPECT_EQ(QueryWindowController::allQueryWindows().size(), 2u);
}

TEST_F(WindowsTest, ClosingTheLastWindowQuitsOnlyWhenAskedTo)
{
    for (bool quit : {false, true}) {
        defaults->set("quitAfterLastSearchWindowGone", quit);
        QueryWindowController::newQueryWindow(environment);
        QueryWindowController::newQueryWindow(environment);
        QueryWindowController::allQueryWindows()[0]->close();
        EXPECT_EQ(terminations, 0);
        QueryWindowController::allQueryWindows()[0]->close();
        EXPECT_EQ(terminations, quit ? 1 : 0);
    }
}

TEST_F(WindowsTest, TheLastFrameComesBackWithTheNextFirstWindow)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    window->setGeometry(60, 70, 500, 350);
    window->close();
    ASSERT_TRUE(defaults->data("AutoSaveQueryWindow"));
    window = QueryWindowController::newQueryWindow(environment);
    EXPECT_EQ(window->geometry(), QRect(60, 70, 500, 350));
}

TEST_F(WindowsTest, TheToolbarShowsOnlyItemsThatActAndEachIsEnabled)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    std::vector<std::string> items;
    for (QAction* action : window->toolbar()->actions())
        if (!action->objectName().isEmpty())
            items.push_back(action->objectName().toStdString() + (action->isEnabled() ? "" : " (disabled)"));
    EXPECT_EQ(items, (std::vector<std::string>{"hover", "columns", "inspector"}));
    EXPECT_EQ(window->toolbar()->objectName(), "QueryWindowToolbar");
    const bool shown = window->windowContentController()->showsInspector();
    window->toolbar()->findChild<QAction*>("inspector")->trigger();
    EXPECT_EQ(window->windowContentController()->showsInspector(), !shown);
}

TEST_F(WindowsTest, TheColumnsMenuFlipsAColumnAndItsMark)
{
    defaults->set("dateCreatedIsVisible", false);
    defaults->set("sizeIsVisible", true);
    auto* window = QueryWindowController::newQueryWindow(environment);
    QMenu* columns = nullptr;
    for (QAction* action : window->toolbar()->actions())
        if (action->objectName() == "columns")
            columns = action->menu();
    ASSERT_TRUE(columns);
    emit columns->aboutToShow();
    std::map<std::string, QAction*> byID;
    for (QAction* action : columns->actions())
        byID[action->objectName().toStdString()] = action;
    EXPECT_FALSE(byID.at("dateCreated")->isChecked());
    EXPECT_TRUE(byID.at("size")->isChecked());
    byID.at("dateCreated")->trigger();
    EXPECT_TRUE(defaults->boolValue("dateCreatedIsVisible"));
    EXPECT_TRUE(byID.at("dateCreated")->isChecked());
    // The list follows the announced change.
    auto* list = window->windowContent().resultsOutlineViewVC().resultsOutlineView();
    runUntil([&] { return !list->isColumnHidden(int(Column::created)); });
}

TEST_F(WindowsTest, TheViewMenuMarksTheStyleAndSortColumnAndSorts)
{
    defaults->set("resultsViewStyle", 7);
    auto* window = QueryWindowController::newQueryWindow(environment);
    QMenu* view = nullptr;
    for (QAction* action : window->menuBar()->actions())
        if (action->text() == "View")
            view = action->menu();
    ASSERT_TRUE(view);
    emit view->aboutToShow();
    std::vector<std::string> marked;
    QMenu* sort = nullptr;
    for (QAction* action : view->actions()) {
        if (action->menu())
            sort = action->menu();
        if (action->isChecked())
            marked.push_back(action->text().toStdString() + " " + action->data().toString().toStdString());
    }
    ASSERT_TRUE(sort);
    for (QAction* action : sort->actions())
        if (action->isChecked())
            marked.push_back(action->objectName().toStdString());
    EXPECT_EQ(marked, (std::vector<std::string>{"Automatically 2", "name"}));

    for (QAction* action : sort->actions())
        if (action->objectName() == "size")
            action->trigger();
    EXPECT_EQ(defaults->string("highlightedTableColumn"), "size");
    view->actions()[1]->trigger(); // as List
    EXPECT_EQ(defaults->integer("resultsViewStyle"), 1);
    EXPECT_TRUE(window->windowContentController()->search().showsResultsOutline());

    // Each style has a key of its own, none of them the location pop-up's.
    QStringList keys;
    for (int tag = 0; tag < 3; ++tag)
        keys << view->actions()[tag]->shortcut().toString();
    EXPECT_EQ(keys, (QStringList{"Ctrl+Alt+1", "Ctrl+Alt+2", "Ctrl+Alt+3"}));
    view->actions()[0]->trigger(); // as Icons
    EXPECT_EQ(window->windowContent().shownResultsView(), &window->windowContent().resultsCollectionVC());
}

TEST_F(WindowsTest, AClosedWindowsLocationMenuIsRebuiltNoMore)
{
    auto* closing = QueryWindowController::newQueryWindow(environment);
    auto* staying = QueryWindowController::newQueryWindow(environment);
    const auto closedMenu = closing->windowContent().locationPopUp().controller();
    const auto openMenu = staying->windowContent().locationPopUp().controller();
    runUntil([&] { return closedMenu->menu().size() > 0 && openMenu->menu().size() > 0; });
    closing->close(); // its widgets go later; its menu stops now

    int closedRebuilds = 0, openRebuilds = 0;
    closedMenu->menuObservers.add([&] { ++closedRebuilds; });
    openMenu->menuObservers.add([&] { ++openRebuilds; });
    DiskInfoManager::postRebuildLocationPopupNotification();
    runUntil([&] { return openRebuilds > 0; });
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(closedRebuilds, 0);
}

TEST_F(WindowsTest, TheSecondEscapeInTheResultsPutsTheFocusIntoTheQueryField)
{
    auto* window = QueryWindowController::newQueryWindow(environment);
    window->activateWindow();
    QWidget* list = window->windowContent().resultsOutlineViewVC().resultsOutlineView();
    QWidget* input = window->windowContent().queryTextFieldsVC().searchInput();
    window->windowContentController()->search().showResultsTable();
    list->setFocus();
    runUntil([&] { return list->hasFocus(); });
    const auto escape = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    };
    escape();
    EXPECT_TRUE(list->hasFocus());
    escape();
    runUntil([&] { return input->hasFocus(); });
}

} // namespace
} // namespace tarnivo

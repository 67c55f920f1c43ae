/*
 * Exercises whole query windows: titles, placement and closing, the toolbar and its customizing,
 * the Columns and View menus, the location menu and the way focus moves. Windows are made through
 * QueryWindowController, which lists the open ones, and tests act on them by triggering actions,
 * sending events or calling the accessibility interface. Choices such as columns, view style and
 * toolbar items pass through the shared defaults: a test sets a value before making a window, or
 * reads it back after acting. Effects that come through the event loop are awaited, while those
 * checked directly must be there when the call returns.
 */
#include "tests/window_ui/WindowTestSupport.h"
#include "platform/volumes/DiskInfoManager.h"
#include "results/ui/ResultsOutlineView.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/SelectionCommandsMenu.h"
#include "window/ui/Toolbar.h"
#include "window/ToolbarItems.h"
#include "actions/Scripter.h"
#include "inspector/ui/PreviewPanel.h"
#include "tests/core/TempFolder.h"

#include <QAccessible>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

namespace tarnivo {
namespace {

using test::WindowsTest;

// Lists the open windows in the order they were made, as the title test relies on.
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
    // The very first window is plain "Find" and counts as 1; otherwise the number is read from the
    // title, so "Find #7" gives 7.
    const int n = first == "Find" ? 1 : std::stoi(first.substr(std::string("Find #").size()));
    QueryWindowController::allQueryWindows()[1]->close();
    QueryWindowController::newQueryWindow(environment);
    // With n = 7, closing 8 and making one more leaves 7, 9 and 10. The number of a closed window
    // is not given out again.
    EXPECT_EQ(titles(), (std::vector<std::string>{queryWindowTitle(n), queryWindowTitle(n + 2), queryWindowTitle(n + 3)}));
}

TEST_F(WindowsTest, ANewWindowTakesTheSizeOfTheMainOneAndStepsDownRight)
{
    auto* first = QueryWindowController::newQueryWindow(environment);
    first->resize(400, 300);
    first->move(100, 150);
    // The window system may carry out a move later, so the position is awaited before the second
    // window is placed by it.
    runUntil([&] { return first->pos() == QPoint(100, 150); });
    auto* second = QueryWindowController::newQueryWindow(environment);
    EXPECT_EQ(second->size(), QSize(400, 300));
    // The step is measured between the outer frames, title bar included, whereas the size above is
    // that of the contents.
    EXPECT_EQ(second->frameGeometry().topLeft(), first->frameGeometry().topLeft() + QPoint(40, 40));
}

TEST_F(WindowsTest, OutsideRequestsUseTheWindowActivatedLast)
{
    // With no window open, the call makes one.
    auto* first = QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(environment, false);
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u);
    auto* second = QueryWindowController::newQueryWindow(environment);
    // The order takes in both the newer and the older window as the active one, so a rule that
    // just picks the first or the newest would fail.
    for (auto* window : {second, first, second}) {
        window->activateWindow();
        runUntil([&] { return QueryWindowController::mainQueryWindow() == window; });
        EXPECT_EQ(QueryWindowController::newQueryWindowIfNoneCurrentlyOpen(environment, false), window);
    }
    // None of the calls in the loop opened a window, since one was there to use.
    EXPECT_EQ(QueryWindowController::allQueryWindows().size(), 2u);
}

TEST_F(WindowsTest, ClosingTheLastWindowQuitsOnlyWhenAskedTo)
{
    for (bool quit : {false, true}) {
        defaults->set("quitAfterLastSearchWindowGone", quit);
        QueryWindowController::newQueryWindow(environment);
        QueryWindowController::newQueryWindow(environment);
        // Index 0 serves twice: a closed window leaves the list at once and the other moves up.
        QueryWindowController::allQueryWindows()[0]->close();
        // Still 0 in the second round too, because the first round with the setting off ends no
        // program.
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
    // The frame must be stored by the time close returns, since the next window reads it right
    // away.
    ASSERT_TRUE(defaults->data("AutoSaveQueryWindow"));
    window = QueryWindowController::newQueryWindow(environment);
    EXPECT_EQ(window->geometry(), QRect(60, 70, 500, 350));
}

// The toolbar's items and spaces, "(disabled)" after an item that cannot act.
std::vector<std::string> toolbarItems(const QueryWindowController& window)
{
    std::vector<std::string> items;
    for (QAction* action : window.toolbar()->actions())
        items.push_back(action->objectName().toStdString() + (action->isEnabled() ? "" : " (disabled)"));
    return items;
}

TEST_F(WindowsTest, TheToolbarHoldsTheDefaultItemsAndEachActs)
{
    // An empty folder of its own keeps the Scripts menu apart from scripts on the machine. The
    // scripter goes into the environment before the window is made from it.
    test::TempFolder scripts;
    environment->scripter = std::make_shared<Scripter>(Scripter::Environment{.folder = scripts.path});
    auto* window = QueryWindowController::newQueryWindow(environment);
    // Hover Previews needs the program's hover preview, which this window has not.
    EXPECT_EQ(toolbarItems(*window), (std::vector<std::string>{"flexibleSpace", "hover (disabled)", "quicklook",
                                                              "columns", "actions", "scripts", "sharing",
                                                              "inspector"}));
    EXPECT_EQ(window->toolbar()->objectName(), "QueryWindowToolbar");
    // The state is read first and its opposite expected, so the check holds whether the inspector
    // starts shown or hidden.
    const bool shown = window->windowContentController()->showsInspector();
    window->toolbar()->item("inspector")->trigger();
    EXPECT_EQ(window->windowContentController()->showsInspector(), !shown);

    // Preview acts at once: its menu opens the panel and never shows.
    runUntil([&] { return window->isVisible(); });
    QMenu* quickLook = window->toolbar()->item("quicklook")->menu();
    ASSERT_TRUE(quickLook);
    quickLook->popup(window->geometry().center());
    // Waits for both effects, the panel being open and the menu gone again.
    runUntil([&] { return PreviewPanel::shown() != nullptr && !quickLook->isVisible(); });
    // With the panel open, the same command closes it.
    window->windowContent().showQuickLookPanel();
    runUntil([] { return PreviewPanel::shown() == nullptr; });

    // Actions is the context menu without its submenus, with its item states as it opens.
    QMenu* actions = window->toolbar()->item("actions")->menu();
    // Sent by hand, the signal brings the items up to date without opening the menu on screen.
    emit actions->aboutToShow();
    std::vector<std::string> copied, context;
    for (QAction* item : actions->actions())
        if (item->isVisible())
            copied.push_back(item->isSeparator() ? "-" : item->text().toStdString() + (item->isEnabled() ? "" : " (disabled)"));
    // Submenus are skipped on this side alone: the toolbar's menu must not hold any, so one that
    // slipped in would make the lists differ.
    for (QAction* item : window->windowContent().selectionCommandsMenu().actions())
        if (item->isVisible() && !item->menu())
            context.push_back(item->isSeparator() ? "-" : item->text().toStdString() + (item->isEnabled() ? "" : " (disabled)"));
    EXPECT_EQ(copied, context);
    EXPECT_EQ(copied.front(), "Open (disabled)");

    QMenu* scriptsMenu = window->toolbar()->item("scripts")->menu();
    ASSERT_TRUE(scriptsMenu);
    EXPECT_EQ(scriptsMenu->title(), "Scripts");
    // The second item is read without aboutToShow, so it has to be in the menu from the start.
    EXPECT_EQ(scriptsMenu->actions().at(1)->text().toStdString(), "Show Sample Scripts\u2026");
}

// Assistive technology presses each item, a menu button too, and reads a menu button's menu as its child.
TEST_F(WindowsTest, EveryToolbarItemIsPressedThroughAccessibilityAndItsMenuIsRead)
{
    test::TempFolder scripts;
    environment->scripter = std::make_shared<Scripter>(Scripter::Environment{.folder = scripts.path});
    auto* window = QueryWindowController::newQueryWindow(environment);
    window->show();
    runUntil([&] { return window->isVisible(); });
    QueryWindowToolbar& toolbar = *window->toolbar();
    // Looks up the interface of the button that the toolbar made for the action, afresh on each
    // use instead of keeping a pointer.
    const auto accessible = [&](const char* identifier) {
        return QAccessible::queryAccessibleInterface(toolbar.widgetForAction(toolbar.item(identifier)));
    };
    // Hover Previews is disabled here: no hover preview.
    for (const char* identifier : {"quicklook", "columns", "actions", "scripts", "sharing", "inspector"}) {
        QAccessibleInterface* item = accessible(identifier);
        // Ends the test on a missing interface before the lines below use it.
        ASSERT_TRUE(item && item->actionInterface()) << identifier;
        EXPECT_TRUE(item->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            << identifier;
        QMenu* menu = toolbar.item(identifier)->menu();
        // A button with a menu has exactly that one child, a plain button has none.
        ASSERT_EQ(item->childCount(), menu ? 1 : 0) << identifier;
        if (menu) {
            EXPECT_EQ(item->child(0)->object(), menu) << identifier;
            EXPECT_EQ(item->child(0)->text(QAccessible::Name), item->text(QAccessible::Name))
                << identifier << ": the menu is read under its button's name";
        }
    }

    // A press opens the menu once the call has answered; its items are read through the button.
    QMenu* columns = toolbar.item("columns")->menu();
    std::vector<std::string> read;
    // The signal comes before the menu is on screen, so reading and hiding are put off to the next
    // turn of the event loop. By then the menu is open, and hiding it lets the wait below end.
    QObject::connect(columns, &QMenu::aboutToShow, columns, [&] {
        QTimer::singleShot(0, columns, [&] {
            QAccessibleInterface* menu = accessible("columns")->child(0);
            for (int i = 0; i < menu->childCount(); ++i)
                read.push_back(menu->child(i)->text(QAccessible::Name).toStdString());
            columns->hide();
        });
    });
    accessible("columns")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Nothing has been read yet, which shows that the press returned without waiting for the menu
    // to open or close.
    EXPECT_TRUE(read.empty());
    runUntil([&] { return !read.empty() && !columns->isVisible(); });
    EXPECT_EQ(read, (std::vector<std::string>{"Date Modified", "Date Created", "Date Last Opened", "Size", "Kind",
                                              "Inside", "Tags", "Path"}));
}

TEST_F(WindowsTest, TheToolbarChosenIsSavedForEveryWindowAndComesBack)
{
    auto* first = QueryWindowController::newQueryWindow(environment);
    auto* second = QueryWindowController::newQueryWindow(environment);
    ToolbarCustomizeDialog dialog(first->toolbar()->identifiers(), nullptr);
    // Finds an entry by the identifier stored with it, not by its visible title. If an identifier
    // occurs twice the last one ends up current, and if it is missing the current row stays.
    const auto pick = [](QListWidget& list, const QString& identifier) {
        for (int row = 0; row < list.count(); ++row)
            if (list.item(row)->data(Qt::UserRole).toString() == identifier)
                list.setCurrentRow(row);
    };
    // Help after Quicklook; Hover Previews out; Inspector to the front; a second space.
    pick(dialog.toolbarList(), "quicklook");
    pick(dialog.availableList(), "help");
    // The new item goes in after the row selected in the toolbar list, here quicklook.
    dialog.add();
    pick(dialog.toolbarList(), "hover");
    dialog.remove();
    pick(dialog.toolbarList(), "inspector");
    // After the removal inspector is the last of eight items, at index 7. Seven moves bring it to
    // the front, and the eighth must change nothing.
    for (int i = 0; i < 8; ++i)
        dialog.move(-1);
    pick(dialog.availableList(), "space");
    // Inspector stayed selected while it moved, so the space lands right after it, at index 1.
    dialog.add();
    const std::vector<std::string> chosen{"inspector", "space", "flexibleSpace", "quicklook", "help",
                                          "columns",   "actions", "scripts",     "sharing"};
    EXPECT_EQ(dialog.chosen(), chosen);
    // An item in the toolbar is offered no more; a space always is.
    std::vector<std::string> offered;
    for (int row = 0; row < dialog.availableList().count(); ++row)
        offered.push_back(dialog.availableList().item(row)->data(Qt::UserRole).toString().toStdString());
    // Both kinds of space are offered although the toolbar has them; hover is back because it was
    // removed above.
    EXPECT_EQ(offered, (std::vector<std::string>{"flexibleSpace", "space", "hover", "preferences", "textpreview"}));

    // Set on one window, the choice must reach the other open window and also one made afterwards.
    first->toolbar()->setItems(dialog.chosen());
    for (auto* window : {first, second, QueryWindowController::newQueryWindow(environment)})
        EXPECT_EQ(window->toolbar()->identifiers(), chosen);
    // The program's help, which this window has not.
    EXPECT_EQ(toolbarItems(*second).at(4), "help (disabled)");
    dialog.useDefaultSet();
    // A store without a saved toolbar yields the default set, which the dialog must now hold in
    // place of the choice just made.
    EXPECT_EQ(dialog.chosen(), toolbarIdentifiers(DefaultsStore("")));
}

TEST(ToolbarItems, TheSavedChoiceKeepsOnlyAllowedItemsOnce)
{
    // An empty saved value means that nothing is stored under the key, which is not the same as a
    // stored empty list.
    struct Case {
        std::optional<DefaultsValue> saved;
        std::vector<std::string> shown;
    };
    const std::vector<std::string> defaultSet{"flexibleSpace", "hover",   "quicklook", "columns",
                                              "actions",       "scripts", "sharing",   "inspector"};
    // A stored empty array is a valid choice and gives an empty toolbar, while a missing value or
    // one that is no array falls back to the default set. In the last case "nonsense" and the
    // second "help" are dropped, but both spaces stay, since spaces may repeat.
    const std::vector<Case> cases{
        {std::nullopt, defaultSet},
        {DefaultsValue::array(), {}},
        {DefaultsValue("hover"), defaultSet},
        {DefaultsValue(std::vector<std::string>{"help", "space", "nonsense", "help", "space", "textpreview",
                                                "preferences"}),
         {"help", "space", "space", "textpreview", "preferences"}},
    };
    for (const auto& c : cases) {
        DefaultsStore store("");
        if (c.saved)
            store.set("QueryWindowToolbar", *c.saved);
        EXPECT_EQ(toolbarIdentifiers(store), c.shown) << (c.saved ? c.saved->dump() : "none");
    }
    // Spaces by the hundred thousand: the first few are kept, and every item after them.
    std::vector<std::string> manySpaces(100'000, "space");
    // Placed between the two long runs, help shows that reaching the limit for spaces does not cut
    // off the items behind it.
    manySpaces.push_back("help");
    manySpaces.insert(manySpaces.end(), 100'000, "flexibleSpace");
    DefaultsStore store("");
    store.set("QueryWindowToolbar", DefaultsValue(manySpaces));
    // The limit counts both kinds of space together: the first run uses it up, so no flexibleSpace
    // after help is kept.
    std::vector<std::string> kept(maxToolbarSpaces, "space");
    kept.push_back("help");
    EXPECT_EQ(toolbarIdentifiers(store), kept);
    // The eight of the default set and space, help, preferences and textpreview make twelve.
    EXPECT_EQ(allowedToolbarIdentifiers().size(), 12u);
}

TEST_F(WindowsTest, TheColumnsMenuFlipsAColumnAndItsMark)
{
    // Both values are set before the window exists, so the marks checked below have a known start:
    // one off, one on.
    defaults->set("dateCreatedIsVisible", false);
    defaults->set("sizeIsVisible", true);
    auto* window = QueryWindowController::newQueryWindow(environment);
    QMenu* columns = nullptr;
    for (QAction* action : window->toolbar()->actions())
        if (action->objectName() == "columns")
            columns = action->menu();
    ASSERT_TRUE(columns);
    emit columns->aboutToShow();
    // Indexes the items by identifier, so the checks do not depend on their order or titles.
    std::map<std::string, QAction*> byID;
    for (QAction* action : columns->actions())
        byID[action->objectName().toStdString()] = action;
    EXPECT_FALSE(byID.at("dateCreated")->isChecked());
    EXPECT_TRUE(byID.at("size")->isChecked());
    byID.at("dateCreated")->trigger();
    // Default and mark must both have changed when trigger returns; the list is given time to
    // follow.
    EXPECT_TRUE(defaults->boolValue("dateCreatedIsVisible"));
    EXPECT_TRUE(byID.at("dateCreated")->isChecked());
    // The list follows the announced change.
    auto* list = window->windowContent().resultsOutlineViewVC().resultsOutlineView();
    // The enum value serves as the column index of the view.
    runUntil([&] { return !list->isColumnHidden(int(Column::created)); });
}

TEST_F(WindowsTest, TheViewMenuMarksTheStyleAndSortColumnAndSorts)
{
    // The styles have the tags 0 to 2, so 7 is none of them. The mark is then expected on
    // Automatically, whose tag is 2.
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
        // The sort menu is recognized as the submenu among the items; the checked items around it
        // give the style.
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
    // The tag of the chosen style is what gets stored, 1 for the list, and the window shows the
    // outline at once.
    EXPECT_EQ(defaults->integer("resultsViewStyle"), 1);
    EXPECT_TRUE(window->windowContentController()->search().showsResultsOutline());

    // Each style has a key of its own, none of them the location pop-up's.
    QStringList keys;
    // Relies on the three styles being the first items of the menu, in the order of their tags.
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
    // Waits until both menus have been built once, so that this first build is not counted below.
    runUntil([&] { return closedMenu->menu().size() > 0 && openMenu->menu().size() > 0; });
    closing->close(); // its widgets go later; its menu stops now

    int closedRebuilds = 0, openRebuilds = 0;
    // Added after the close, so the counters see just the rebuilds that come from now on.
    closedMenu->menuObservers.add([&] { ++closedRebuilds; });
    openMenu->menuObservers.add([&] { ++openRebuilds; });
    DiskInfoManager::postRebuildLocationPopupNotification();
    // The rebuild in the open window proves that the notification was delivered.
    runUntil([&] { return openRebuilds > 0; });
    // That something does not happen cannot be awaited by a condition, so events run for another
    // 200 milliseconds to give a late rebuild of the closed window's menu time to show up.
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
    // The list has to be visible before it can take the focus, so the table is shown first.
    window->windowContentController()->search().showResultsTable();
    list->setFocus();
    runUntil([&] { return list->hasFocus(); });
    const auto escape = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Goes to whichever widget has the focus at that moment, as a real key would.
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    };
    escape();
    // The first Escape must leave the focus in the list; only the second moves it, and that move
    // is awaited.
    EXPECT_TRUE(list->hasFocus());
    escape();
    runUntil([&] { return input->hasFocus(); });
}

} // namespace
} // namespace tarnivo

/*
 * Checks the criteria menu that a query window shows when useDeclarativeSearchArguments is on.
 * Choosing an item goes through the menu's model to the window's query field, the defaults or the
 * controller, and the tests read the outcome there. The second test keeps the model beyond its
 * window to check that it has let go of it.
 */
#include "tests/window_ui/WindowTestSupport.h"

#include "query/ui/AppleMLShowCategoriesVC.h"
#include "window/FeatureFlags.h"
#include "window/SearchArgumentsPopupController.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"
#include "window/ui/SearchArgumentsMenu.h"
#include "window/ui/SearchArgumentsPopUp.h"

#include <QAction>
#include <QMenu>

namespace tarnivo {
namespace {

using test::actionTitled;

// A query window made while the flag is on offers its criteria through the menu.
struct SearchArgumentsMenuTest : test::WindowsTest {
    SearchArgumentsMenuTest()
    {
        // The flag is on just while the window is made, which is when the choice between menu and
        // pop-up falls. It's static, so leaving it on would carry over into windows made by later
        // tests.
        FeatureFlags::useDeclarativeSearchArguments = true;
        window = QueryWindowController::newQueryWindow(environment);
        FeatureFlags::useDeclarativeSearchArguments = false;
    }
    QMenu* menu() const { return window->windowContent().searchArgumentsMenu()->criteriaMenu(); }
    QueryWindowController* window = nullptr;
};

TEST_F(SearchArgumentsMenuTest, TheFlagBringsTheMenuUpInThePopUpsPlaceWiredToTheWindow)
{
    auto* shown = window->windowContent().searchArgumentsMenu();
    ASSERT_TRUE(shown);
    runUntil([&] { return window->isVisible(); });
    EXPECT_TRUE(shown->isVisible());
    // The pop-up still exists in the content but stays hidden, and the menu carries the object
    // name expected of either.
    EXPECT_FALSE(window->windowContent().searchArgumentsPopUp().isVisible());
    EXPECT_EQ(shown->objectName(), "addCriteriaPopup");
    auto* input = window->windowContent().queryTextFieldsVC().searchInput();

    actionTitled(menu(), "Size Larger Than")->trigger();
    EXPECT_EQ(input->text(), ": larger than 100mb");
    EXPECT_EQ(input->selectedText(), "100mb");
    // Looked up again after the text has changed, so the check mark is read from the menu's
    // present items.
    auto* larger = actionTitled(menu(), "Size Larger Than");
    EXPECT_TRUE(larger->isChecked());
    larger->trigger();
    EXPECT_EQ(input->text(), "");

    actionTitled(menu(), "Show Invisible Items")->trigger();
    EXPECT_TRUE(defaults->boolValue(SearchArgumentsPopupController::showInvisibleKey));
    EXPECT_TRUE(actionTitled(menu(), "Show Invisible Items")->isChecked());
    actionTitled(menu(), "Match Similar Sounding Words (Slow)")->trigger();
    EXPECT_TRUE(window->windowContent().controller()->soundexOn());

    // Tags: the labels with their dots, no check marks; choosing one writes its command.
    auto* red = actionTitled(menu(), "Red");
    ASSERT_TRUE(red);
    EXPECT_FALSE(red->isCheckable());
    EXPECT_FALSE(red->icon().isNull());
    actionTitled(menu(), "Other")->trigger();
    EXPECT_EQ(input->text(), ": tag other");
    EXPECT_FALSE(actionTitled(menu(), "Other")->isCheckable());

    actionTitled(menu(), "Show Categories...")->trigger();
    ASSERT_TRUE(AppleMLShowCategoriesVC::shown());
    AppleMLShowCategoriesVC::shown()->close();
}

TEST_F(SearchArgumentsMenuTest, OnceTheWindowIsGoneTheModelReadsNothingAndWritesNothing)
{
    const auto model = window->windowContent().searchArgumentsMenu()->model();
    window->windowContent().queryTextFieldsVC().searchInput()->setText("report");
    // Proves that the model reads the live field first; otherwise the empty text after closing
    // would show nothing.
    ASSERT_EQ(model->env.currentQuery(), "report");
    window->close();
    // The closed window is destroyed by a posted event, delivered here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runUntil([&] { return model->env.currentQuery().empty(); });
    // Has no window left to write to; the call must simply return.
    model->toggle(": locked");
    EXPECT_FALSE(model->env.isSoundexOn());
}

} // namespace
} // namespace tarnivo

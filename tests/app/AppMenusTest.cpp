#include "app/AppMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/AppDelegate.h"
#include "app/SettingsWindow.h"
#include "core/ui/ActivityWindowModern.h"
#include "shell/ui/LogWindowController.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {
namespace {

class AppMenusTest : public test::WidgetsTest {
  protected:
    QAction* item(QMenuBar& bar, const QString& title)
    {
        for (QAction* menu : bar.actions())
            if (menu->menu())
                for (QAction* action : menu->menu()->actions())
                    if (action->text() == title)
                        return action;
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    test::ScopedRunLoop runLoop;
    TNScriptRunner scriptRunner{{}};
};

TEST_F(AppMenusTest, EveryQueryWindowCarriesTheApplicationsCommandsAroundItsOwnMenus)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    QMenuBar bar;
    bar.addMenu("View");
    installAppMenus(bar, delegate);
    QStringList menus;
    for (QAction* menu : bar.actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"File", "View", "Window"}));
    EXPECT_EQ(item(bar, "New Window")->shortcut(), QKeySequence(QKeySequence::New));
    EXPECT_EQ(item(bar, "Quit")->shortcut(), QKeySequence(QKeySequence::Quit));

    QueryWindowController::environment().defaults = &store;
    item(bar, "New Window")->trigger();
    ASSERT_EQ(QueryWindowController::allQueryWindows().size(), 1u);
    item(bar, "Activity")->trigger();
    EXPECT_NE(ActivityWindowModern::instance(), nullptr);
    item(bar, "Log")->trigger();
    EXPECT_NE(LogWindowController::existing(), nullptr);
    EXPECT_EQ(item(bar, "Settings…")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow::setEnvironment({.defaults = &store, .companionChanged = [] {}});
    item(bar, "Settings…")->trigger();
    ASSERT_NE(SettingsWindow::shared(), nullptr);
    SettingsWindow::closeShared();
    SettingsWindow::setEnvironment({});
    item(bar, "Quit")->trigger();
    EXPECT_TRUE(store.boolValue("hasLaunchedBefore"));

    QueryWindowController::allQueryWindows().front()->close();
    runUntil([] { return QueryWindowController::allQueryWindows().empty(); });
    QueryWindowController::environment().defaults = nullptr;
}

} // namespace
} // namespace tarnivo

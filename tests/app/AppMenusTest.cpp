#include "app/AppMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/AppDelegate.h"
#include "app/HelpWindow.h"
#include "app/SettingsWindow.h"
#include "core/NotificationCenter.h"
#include "core/Preferences.h"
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
    EXPECT_EQ(menus, (QStringList{"File", "View", "Window", "Help"}));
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
    EXPECT_EQ(item(bar, "Tarnivo Help")->shortcut(), QKeySequence(QKeySequence::HelpContents));
    item(bar, "Tarnivo Help")->trigger();
    ASSERT_NE(HelpWindow::shared(), nullptr);
    HelpWindow::shared()->close();
    item(bar, "Quit")->trigger();
    EXPECT_TRUE(store.boolValue("hasLaunchedBefore"));

    QueryWindowController::allQueryWindows().front()->close();
    runUntil([] { return QueryWindowController::allQueryWindows().empty(); });
    QueryWindowController::environment().defaults = nullptr;
}

TEST_F(AppMenusTest, TextSizeStoresTheChosenSizeAndChecksOnlyTheStoredOne)
{
    AppDelegate delegate({.defaults = &store}, scriptRunner);
    QMenuBar bar;
    installAppMenus(bar, delegate);
    QMenu* sizes = item(bar, "Text Size")->menu();
    ASSERT_NE(sizes, nullptr);
    int posts = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        Preferences::DidChangeNotification, [&](const Notification&) { ++posts; });
    auto checked = [&] {
        sizes->aboutToShow();
        QStringList on;
        for (QAction* size : sizes->actions())
            if (size->isChecked())
                on << size->text();
        return on.join(",").toStdString();
    };
    for (QAction* size : sizes->actions())
        if (size->text() == "14")
            size->trigger();
    EXPECT_EQ(DefaultsStore(store.fileURL()).integer("listTextSize"), 14);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(checked(), "14");
    store.set("listTextSize", 25);
    EXPECT_EQ(checked(), "");
    NotificationCenter::defaultCenter().removeObserver(observer);
}

} // namespace
} // namespace tarnivo

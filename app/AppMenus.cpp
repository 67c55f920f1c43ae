#include "app/AppMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/AppDelegate.h"
#include "app/SettingsWindow.h"
#include "core/ui/ActivityWindowModern.h"
#include "shell/ui/LogWindowController.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {

void installAppMenus(QMenuBar& menuBar, AppDelegate& delegate)
{
    auto* file = new QMenu("File", &menuBar);
    file->addAction("New Window", QKeySequence::New, [] { QueryWindowController::newQueryWindow(); });
    file->addSeparator();
    file->addAction("Settings…", QKeySequence(Qt::CTRL | Qt::Key_Comma), [] { SettingsWindow::show(); })
        ->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    file->addAction("Quit", QKeySequence::Quit, [&delegate] { delegate.terminate(); })
        ->setMenuRole(QAction::QuitRole);
    menuBar.insertMenu(menuBar.actions().value(0), file);

    auto* window = menuBar.addMenu("Window");
    window->addAction("Activity", [] { ActivityWindowModern::show(true); });
    window->addAction("Log", [] { LogWindowController::show(); });
}

} // namespace tarnivo

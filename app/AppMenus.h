#pragma once

class QMenuBar;

namespace tarnivo {

class AppDelegate;

// The application's commands in a query window's menu bar: File with New Window and Quit before the
// window's own menus, Window with Activity and Log after them. Main thread.
void installAppMenus(QMenuBar& menuBar, AppDelegate& delegate);

} // namespace tarnivo

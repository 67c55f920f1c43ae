#pragma once

class QMenuBar;

namespace tarnivo {

class AppDelegate;

// The application's commands in a query window's menu bar: File with New Window, Export Results… (of
// that window's rows), Settings… and Quit
// before the window's own menus; Window with Activity and Log, View's Text Size and Help (the help
// documents, About) after them. Main thread.
void installAppMenus(QMenuBar& menuBar, AppDelegate& delegate);

} // namespace tarnivo

#pragma once

#include <filesystem>
#include <string>

class QMenuBar;

namespace tarnivo {

class AppDelegate;

// The application's commands in a query window's menu bar: File with New Window, Export Results… (of
// that window's rows), View Contents… (an archive chosen in a panel), Settings…, Clear History (of a
// query window's History menu) and Quit before the window's own menus; Window with Activity, Disk
// Activity, Log and Accessories, View's sidebar switch and Text Size, Help (the help documents, the
// release notes, About) and, in pre-release builds, Debug after them. Main thread.
void installAppMenus(QMenuBar& menuBar, AppDelegate& delegate);

// The About box's version line: the version, then the build number and " - Direct Download" in
// parentheses; the version alone without a build number.
std::string aboutVersionText(const std::string& version, const std::string& build);

// Where the system keeps the programs' crash dumps.
inline const std::filesystem::path crashReportsFolder = "/var/lib/systemd/coredump";
// Opens the folder in the file manager, or tells that it is not there.
void showCrashReports(const std::filesystem::path& folder);

} // namespace tarnivo

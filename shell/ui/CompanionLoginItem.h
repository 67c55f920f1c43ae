#pragma once

#include <filesystem>

#include <QDBusConnection>

#include "core/DefaultsStore.h"

namespace tarnivo::CompanionLoginItem {

// The companion's identifier; its autostart entry is named after it, and the companion holds it as
// its name on the session bus.
inline constexpr const char* identifier = "com.vantrelle.TarnivoHelper";
// Its object there, whose Quit method ends it.
inline constexpr const char* objectPath = "/com/vantrelle/TarnivoHelper";
inline constexpr const char* interfaceName = "com.vantrelle.TarnivoHelper";

// "tarnivo-helper" beside the running program.
std::filesystem::path helperProgram();

// A program of a CMake build folder (its folder or the one above holds CMakeCache.txt).
bool isInBuildTree(const std::filesystem::path& program);

// Keeps the companion among the programs started at login exactly while "bringToFrontHotKey" or
// "showInMenuBar" is on, and never a program of a build folder; while wanted it also runs now, wherever
// it lies, and once neither is on the running one ends. Main thread.
void activateOrQuitHotKeyStatusMenuSupportApp(const DefaultsStore& store = DefaultsStore::standard(),
                                              const std::filesystem::path& program = helperProgram(),
                                              const QDBusConnection& bus = QDBusConnection::sessionBus());

// Starts the companion unless one runs already (it holds `identifier` on the session bus). Nothing
// without a session bus, where a companion could neither be found again nor reach the application; a
// program that is not there is logged.
void startCompanion(const std::filesystem::path& program, const QDBusConnection& bus);
// Asks the companion that holds `identifier` on the bus to quit, through its own Quit method: a
// process that holds the name without serving the companion's object is left alone (its error is
// logged). Nothing when none holds the name. Does not wait for the answer.
void quitCompanion(const QDBusConnection& bus);

// Registers (true) or unregisters the companion. A failure is logged; a failure to register also
// shows the error alert.
void setLaunchAtLogin(bool launchAtLogin, const std::filesystem::path& program = helperProgram());

// Tells the companion to re-read the shared settings ("com.vantrelle.FindPreferencesChanged").
void tellHotKeyStatusMenuSupportAppPrefsChanged();

} // namespace tarnivo::CompanionLoginItem

#pragma once

#include <QIcon>

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnivo::TarnivoApp {

// The application's short version ("1.42.0") and its build number (decimal text).
std::string versionString();
std::string buildNumber();

// The icon every window of the program carries: the installed one of the icon theme, else the one built
// into the program. Needs the application object.
QIcon applicationIcon();

// The program's own file, /proc/self/exe; empty when it cannot be read.
std::filesystem::path executablePath();

// A version holding "a" or "b", or a program path holding "debug" (lower case): plain, case-sensitive
// substring tests.
bool isPreRelease(std::string_view version, const std::filesystem::path& program);

// Marks a pre-release build (LogWindowController::isPreReleaseBuild), which logs for its whole run;
// then logs one entry of a line feed.
void configurePrereleaseBuildIfNeeded(std::string_view version = versionString(),
                                      const std::filesystem::path& program = executablePath());

// Whether Shift is held now, as the window system tells (under Wayland it never is).
bool isShiftKeyDown();

} // namespace tarnivo::TarnivoApp

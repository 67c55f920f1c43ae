#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnivo {

// One installed application: a freedesktop desktop entry of type Application.
struct DesktopApplication {
    std::string id;   // the desktop-file id, "org.example.Editor.desktop" ("kde-x.desktop" for kde/x.desktop)
    std::string path; // the entry's file
    std::string name; // its Name, in the current language
    std::vector<std::string> categories;
    // Shown in menus of this desktop (not NoDisplay, not limited to other desktops).
    bool shouldShow = false;

    bool isGame() const;
};

// The applications the desktop knows: the "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS,
// the first entry of an id winning, as the freedesktop desktop-entry rules have it. Entries that are hidden
// (deleted), of another type or unreadable are left out, an unreadable one with a log line. Any thread;
// `shouldStop` is asked before each entry.
std::vector<DesktopApplication> installedApplications(const std::function<bool()>& shouldStop = {});

} // namespace tarnivo

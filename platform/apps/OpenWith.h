#pragma once

#include "core/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// An application that can open a file: its desktop entry, the name it shows and its icon.
struct OpenWithApplication {
    std::string desktopFile; // the entry's path: what identifies the application
    std::string name;
    // The icon theme's name for it, or an image file's absolute path; empty when the entry names none.
    std::string icon;
    bool operator==(const OpenWithApplication&) const = default;
};

struct OpenWithChoices {
    std::optional<OpenWithApplication> defaultApplication;
    // Every other application for the file's content type, each once, by name (case-insensitive; equal
    // names keep the desktop's order).
    std::vector<OpenWithApplication> others;
};

// The applications the desktop offers for `path`'s content type (its mimeapps.list and desktop entries).
OpenWithChoices applicationsToOpen(const std::string& path);

// Starts the application of `desktopFile` on the files, given to it as files (never through a shell);
// its command's deprecated field codes (%d %D %n %N %v %m) are dropped, never filled with a file.
// The error when the entry is unusable or the launch fails; the running application is not awaited.
std::optional<Error> openWithApplication(const std::string& desktopFile, const std::vector<std::string>& paths);

} // namespace tarnivo

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarnivo::Workspace {

// Opens the file with its default application (through the desktop, never a shell).
void open(const std::filesystem::path& file);

// Shows the files selected in the file manager (org.freedesktop.FileManager1 on the session bus).
// Without a file manager that answers, the folder of the first file is opened instead. Returns at
// once; main thread.
void activateFileViewerSelecting(const std::vector<std::filesystem::path>& files);

// Opens the file manager's properties window of the file (ShowItemProperties). The path travels as
// a bus argument, never as text of a script. `onError` hears the bus error's message. Main thread.
void showItemProperties(const std::filesystem::path& file, std::function<void(const std::string&)> onError);

} // namespace tarnivo::Workspace

#pragma once

#include <filesystem>
#include <vector>

namespace tarnivo::Workspace {

// Opens the file with its default application (through the desktop, never a shell).
void open(const std::filesystem::path& file);

// Shows the files selected in the file manager (org.freedesktop.FileManager1 on the session bus).
// Without a file manager that answers, the folder of the first file is opened instead. Returns at
// once; main thread.
void activateFileViewerSelecting(const std::vector<std::filesystem::path>& files);

} // namespace tarnivo::Workspace

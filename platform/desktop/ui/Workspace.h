#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo::Workspace {

// Opens the file with its default application through GIO (never a shell). Returns at once; a failure
// reaches the handler set with setOpenFailureHandler, on the main thread.
void open(const std::filesystem::path& file);
// Who tells the user that a file did not open: the file and the system's message. The launch sets it.
void setOpenFailureHandler(std::function<void(const std::filesystem::path&, const std::string&)> handler);
// What open() hands files to; null: GIO. Tests record instead of starting applications.
void setOpener(std::function<void(const std::filesystem::path&)> opener);

// Who offers another way to show a folder when no file manager is installed that can show it (none on
// the bus for Show in File Manager and no application for folders, or a folder that no application
// opens): the launch sets it, the program's own folder window behind it. `selecting` are the items of
// that folder that Show in File Manager was asked to select (none for a folder opened). Without one,
// opening the folder fails as any file's open does.
using NoFileManagerHandler =
    std::function<void(const std::filesystem::path& folder, const std::vector<std::filesystem::path>& selecting)>;
void setNoFileManagerHandler(NoFileManagerHandler handler);
// Whether some application is the desktop's default for folders (a file manager, whatever its bus names).
bool anyFolderApplication();

// The names in the desktop's icon theme of the item's own icon, the most fitting first (the home
// folder, the desktop and the user's standard folders have their own); none when the item cannot be
// read. Any thread.
std::vector<std::string> iconNames(const std::filesystem::path& item);

// Shows the files selected in the file manager (org.freedesktop.FileManager1 on the session bus).
// Without a file manager on the bus, the folder of the first file is opened instead, or, when no
// application opens folders either, handed to the no-file-manager handler; a file manager that answers
// late or with an error has shown its window, so nothing else opens. Returns at once; main thread.
void activateFileViewerSelecting(const std::vector<std::filesystem::path>& files);

// Why the file manager did not do what it was asked.
struct FileManagerError {
    // No process owns org.freedesktop.FileManager1 and none can be started for it.
    bool noFileManager = false;
    std::string message; // the bus's own words, for the log
};
// Opens the file manager's properties window of the file (ShowItemProperties). The path travels as
// a bus argument, never as text of a script. `onError` hears why it failed. Main thread.
void showItemProperties(const std::filesystem::path& file, std::function<void(const FileManagerError&)> onError);

// The folders open in the file manager's windows, each once, in the order it gives them (its
// OpenWindowsWithLocations property, else OpenLocations); locations that are no folders on this
// computer are left out. None, with a log line, when no file manager on the bus offers either. Blocks;
// any thread but the main one.
std::optional<std::vector<std::string>> fileManagerOpenWindowFolders();

} // namespace tarnivo::Workspace

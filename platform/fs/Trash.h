#pragma once

#include "core/Error.h"
#include "core/Result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tarnivo::Trash {

// Where an item went: the trashed item and its info file.
struct TrashedItem {
    std::filesystem::path file;
    std::filesystem::path infoFile;
};

// Moves the item at `path` (a file, a folder with everything in it, or a symbolic link itself) into the
// desktop's trash, after the freedesktop.org trash layout: an item on the home trash's file system goes
// to the home trash ($XDG_DATA_HOME/Trash), any other to its volume's trash (a sticky, unlinked
// ".Trash/<uid>" at the top of the volume, else ".Trash-<uid>" there, made 0700). An info file under
// info/ records the original path and the date; the item is renamed into files/ under the same unique
// name and is never copied, overwritten or deleted: an item that can't be renamed there stays where it
// is, with an error.
Result<TrashedItem> moveToTrash(const std::filesystem::path& path);

// The home trash folder: $XDG_DATA_HOME/Trash (its default under the home when unset).
std::optional<std::filesystem::path> homeTrash();

// The info file's "Path=" value: every byte but unreserved ones and "/" as %XX.
std::string escapedPath(const std::string& path);

} // namespace tarnivo::Trash

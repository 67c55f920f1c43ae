#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/Result.h"

namespace tarnivo::AppFolders {

// The application's folders on the XDG base directories, each created 0700 (with missing parents)
// on every call. An XDG variable that is unset, empty or relative falls back to its default under
// $HOME (or the user database's home when HOME is unset).

// $XDG_DATA_HOME/tarnivo: cache files, scripts, statistics.
Result<std::filesystem::path> applicationSupportDirectory();
// $XDG_CACHE_HOME/tarnivo: logs and window state.
Result<std::filesystem::path> appCachesDirectory();
// Where appCachesDirectory() lies, not created: for a caller that makes it only when it is missing.
Result<std::filesystem::path> appCachesPath();
// $XDG_CONFIG_HOME/tarnivo: settings.
Result<std::filesystem::path> configDirectory();
// $XDG_CONFIG_HOME itself (~/.config by default), not created; the autostart folder lies in it.
Result<std::filesystem::path> configHome();
// $XDG_DATA_HOME itself (~/.local/share by default), not created; the desktop's shared lists lie in it.
Result<std::filesystem::path> dataHome();
// $XDG_RUNTIME_DIR/tarnivo; without XDG_RUNTIME_DIR a folder "tarnivo-<uid>" in the temporary
// folder. Either must be a real folder (no symbolic link) of this user with no access for others
// (a folder of ours with wider access is narrowed to 0700), else an error.
Result<std::filesystem::path> runtimeDirectory();
// The user scripts folder, applicationSupportDirectory()/"Scripts", looked up once per process
// (absent for the rest of the process when that failed).
std::optional<std::filesystem::path> applicationScriptsDirectory();

// The user's home: $HOME when it is an absolute path, else the user database's; none without either.
std::optional<std::filesystem::path> homeFolder();

// A folder of the desktop's own (an XDG user folder: "DESKTOP", "DOWNLOAD", ...) as
// $XDG_CONFIG_HOME/user-dirs.dirs sets it, an absolute path or one under $HOME; else `fallbackUnderHome`
// under the home. None without a home.
std::optional<std::filesystem::path> userDirectory(std::string_view name, std::string_view fallbackUnderHome);

// The home folder of the user running the process as the user database gives it (not $HOME); none
// when there is no record or its home is not an absolute path.
std::optional<std::filesystem::path> userDatabaseHome();

} // namespace tarnivo::AppFolders

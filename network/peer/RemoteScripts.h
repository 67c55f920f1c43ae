#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo::RemoteScripts {

// Whether a peer may name this script: a plain file name (no folder, not hidden) holding ".remote.".
bool isRemoteScriptName(const std::string& name);
// The file names of the scripts in `folder` that a peer may run, in name order; none without a folder.
std::vector<std::string> names(const std::optional<std::filesystem::path>& folder);
// Starts the script of that name from `folder` with no files and no arguments: an executable file is run
// itself, any other through /bin/sh, each with an exact argument list and no shell text. Answers whether it
// started; a name the rule refuses, or no such script, runs nothing.
bool perform(const std::optional<std::filesystem::path>& folder, const std::string& name);

} // namespace tarnivo::RemoteScripts

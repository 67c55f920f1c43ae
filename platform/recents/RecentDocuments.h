#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo::RecentDocuments {

// The desktop's list of recently used files, which file choosers and file managers show:
// $XDG_DATA_HOME/recently-used.xbel. None without a data folder.
std::optional<std::filesystem::path> listFile();

// Notes each path, in order, as used now by this program (the last one given is the newest): an item
// already listed is brought forward, a new one added with its type. One read and one atomic write of the
// list; false when it can't be read or written (the list is then left as it was).
bool noteNewRecentDocuments(const std::vector<std::string>& paths);

} // namespace tarnivo::RecentDocuments

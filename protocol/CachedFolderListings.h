#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnivo {

// Folder listings as the content caches remember them, so that folders of a disk that is not
// connected still open. The cache layer plugs its registry in at start-up; until then, and for a
// folder no cache covers, nothing is remembered. Layers below the caches (the result rows) read them
// only through here.
namespace CachedFolderListings {
// The paths of the folder's entries, empty when no cache remembers them.
using Lister = std::function<std::vector<std::string>(const std::string& folder)>;
void setLister(Lister lister);
std::vector<std::string> children(const std::string& folder);
} // namespace CachedFolderListings

} // namespace tarnivo

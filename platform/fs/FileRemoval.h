#pragma once

#include <optional>
#include <string>

#include "core/Error.h"

namespace tarnivo {

// Deletes the item at `path` at once, a folder with everything in it. A symbolic link is removed
// itself, never what it points to, and no link met on the way is followed, so nothing outside the
// folder is touched; a file system mounted inside is not entered (its mount point then fails to go).
// The first error ends the removal; what was removed before it stays removed.
std::optional<Error> removeItem(const std::string& path);

} // namespace tarnivo

#pragma once

#include "core/Error.h"

#include <optional>
#include <string>

namespace tarnivo {

// Renames `from` to `to` only when nothing is at `to` (renameat2 with RENAME_NOREPLACE; where the file
// system lacks it, a hard link and an unlink for a file, an error for a folder): an existing item is
// never replaced. A folder moved into itself fails with EINVAL and a message naming that cause.
std::optional<Error> renameNoReplace(const std::string& from, const std::string& to);

// Whether `name` can be a new name in the same folder: not empty, not "." or "..", and without "/"
// or NUL, so a rename never moves an item to another folder. The error says why not.
std::optional<Error> checkNewFileName(const std::string& name);

} // namespace tarnivo

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/Error.h"

namespace tarnivo::AtomicFile {

// The whole content of `path`, or absent when it cannot be read.
std::optional<std::string> read(const std::filesystem::path& path);

// Makes `folder` and its missing parents, each 0700.
std::optional<Error> makeFolders(const std::filesystem::path& folder);

// Replaces `path` with `bytes` so that readers see either the old or the new content, never a part:
// a temporary file beside it, fsync, rename, fsync of the folder. Missing folders are made 0700.
// Absent on success.
std::optional<Error> write(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

// Removes the temporary files that write() of `path` left behind when its process died before the
// rename. Only for callers holding a lock that every writer of `path` holds while writing: then no
// temporary file of `path` belongs to a live writer.
void removeAbandonedTemporaries(const std::filesystem::path& path);

} // namespace tarnivo::AtomicFile

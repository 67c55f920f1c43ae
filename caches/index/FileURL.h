#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// The absolute text of a folder's file URL: "file://" and the path, percent-encoded, ending in "/".
std::string folderURLText(const std::filesystem::path& path);
// The path of a "file://" URL (an optional "localhost" host), without trailing slashes; none for
// other schemes, bad escapes or a NUL.
std::optional<std::filesystem::path> pathOfFileURL(std::string_view text);

} // namespace tarnivo

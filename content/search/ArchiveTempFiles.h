#pragma once

#include "content/search/ContentSearchers.h"
#include "core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnivo {

// The folders that hold archive members taken out as files, under the private runtime folder (0700,
// this user's only), so that no other user can see or plant anything in them.
namespace ArchiveTempFiles {

inline constexpr std::string_view openFolderName = "TarnivoArchiveOpen";
inline constexpr std::string_view previewFolderName = "TarnivoArchivePreview";
inline constexpr std::string_view searchFolderName = "TarnivoArchiveSearch";

// The folders themselves; naming one creates nothing.
Result<std::filesystem::path> openDirectory();
Result<std::filesystem::path> previewDirectory();
Result<std::filesystem::path> searchDirectory();

// A new folder named by a fresh UUID inside `base` (made as needed), each level 0700.
Result<std::filesystem::path> makeMemberFolder(const std::filesystem::path& base);
// One safe file name for a member path: its last component (after "/" or "\"), without NUL and
// control characters; ".", ".." and empty names become "member".
std::string safeMemberFileName(std::string_view memberPath);

// The member at `memberPath` written by `extractor` as safeMemberFileName(memberPath) in a new
// makeMemberFolder(base); the file's path, or the error (with the new folder removed again).
Result<std::filesystem::path> extractMember(const Result<std::filesystem::path>& base, const ContentExtractor& extractor,
                                            const std::filesystem::path& archive, const std::string& memberPath,
                                            const ContentProgress& progress);

// The member for opening or previewing, in `base`: the copy made before when neither the archive nor
// that copy changed since, so that opening one member again and again keeps one copy; else a new
// extractMember copy, which replaces the one made before unless that was changed since (then it is the
// user's, and stays).
Result<std::filesystem::path> keptMember(const Result<std::filesystem::path>& base, const ContentExtractor& extractor,
                                         const std::filesystem::path& archive, const std::string& memberPath,
                                         const ContentProgress& progress);

// Removes the three folders with their contents, failures ignored (at quit).
void removeAll();

} // namespace ArchiveTempFiles

} // namespace tarnivo

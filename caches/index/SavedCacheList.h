#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

class ContentIndex;

// One cache of the saved list ("SavedIndexInfoV2", and the older "SavedIndexInfo"), as JSON.
struct SavedIndexInfo {
    std::string displayName;
    std::string localDBFilePath;
    std::int64_t updatesEvery = 0;
    std::int64_t indexMode = 0; // 0 to 2
    std::optional<std::string> targetURL; // a file URL
    std::optional<std::vector<std::uint8_t>> targetBookmark;
    std::optional<std::vector<std::uint8_t>> remoteDBBookmark;
    std::optional<std::string> uuidString;

    static SavedIndexInfo of(const ContentIndex& index);
    // Compact JSON of the list.
    static std::string encode(const std::vector<SavedIndexInfo>& list);
    // Throws ContentIndexError when the text is no such list: a record missing a required key, a
    // value of the wrong type, an "indexMode" outside 0 to 2, bad Base64.
    static std::vector<SavedIndexInfo> decode(std::string_view text);
    bool operator==(const SavedIndexInfo&) const = default;
};

// One cache of the oldest list ("FSCompactIndexesManagerMetaData"); only three fields are used.
struct FSCompactIndexCodable {
    std::string cacheFileName;
    std::string rootDirectory; // a file URL
    std::int64_t updatesEvery = 0;

    // Throws ContentIndexError when any record lacks a required key or has a wrong type.
    static std::vector<FSCompactIndexCodable> decode(std::string_view text);
};

// The files beside a local cache file: the breadcrumb that exists while the file is being opened at
// launch, and the quarantined copy of a file whose opening crashed.
namespace SavedCacheFiles {
std::filesystem::path openBreadcrumbURL(const std::filesystem::path& localDBFile);
bool openCrashBreadcrumbExists(const std::filesystem::path& localDBFile);
void setOpenCrashBreadcrumb(const std::filesystem::path& localDBFile);
void clearOpenCrashBreadcrumb(const std::filesystem::path& localDBFile);
// Moves the file to its name with ".corrupt" added (replacing an older one); true when no file is
// left at its place.
bool quarantineCorruptCache(const std::filesystem::path& localDBFile);
} // namespace SavedCacheFiles

} // namespace tarnivo

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/Result.h"

namespace tarnivo {

// A lasting reference to a file: versioned bytes holding the file's path, device and inode.
// Resolving gives the path back only while that path still names the same inode, so a file that was
// replaced or removed meanwhile is reported instead of silently standing in for the old one.
//
// Layout (little-endian): "TBM" and the version byte 1, the device (u64), the inode (u64), the
// path's length (u32) and its bytes.
class Bookmark {
  public:
    static constexpr std::uint8_t version = 1;

    // The bookmark of an existing file (symbolic links followed); absent when it can't be read.
    static std::optional<std::vector<std::uint8_t>> bookmarkData(const std::filesystem::path& file);

    // The path the bookmark names. Errors (domain "Bookmark"): `malformed` for bytes of another
    // layout or version, `notFound` when the path no longer exists, `replaced` when it names another
    // inode now.
    enum Code { malformed = 1, notFound = 2, replaced = 3 };
    static Result<std::filesystem::path> resolve(std::span<const std::uint8_t> data);

    // As `resolve`, but when the path names another inode now and `standsForTheBookmarkedFile` says the
    // file there is the one meant (a copy renamed over it), the path resolves and the bookmark is stale:
    // it should be made again.
    struct Resolution {
        std::filesystem::path path;
        bool stale = false;
    };
    static Result<Resolution>
    resolve(std::span<const std::uint8_t> data,
            const std::function<bool(const std::filesystem::path&)>& standsForTheBookmarkedFile);
};

} // namespace tarnivo

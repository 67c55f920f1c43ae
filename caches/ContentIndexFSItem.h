#pragma once

#include "caches/DataConvertible.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tarnivo {

// One stored file or folder of a content cache. Id 0 stands for the cache's target, which is never
// stored. Dates are whole seconds since 2001-01-01 00:00:00 UTC.
struct ContentIndexFSItem {
    enum class Types : std::uint8_t { file = 1, directory = 0 };

    std::uint32_t fsid = 0;
    std::uint32_t parentID = 0;
    Types type = Types::file;
    std::string name;
    std::int32_t creationDate = 0;
    std::int32_t modificationDate = 0;
    std::uint8_t version = 1;
    std::int64_t size = -1;

    bool isDirectory() const { return type == Types::directory; }

    // Items are equal by id alone.
    friend bool operator==(const ContentIndexFSItem& a, const ContentIndexFSItem& b)
    {
        return a.fsid == b.fsid;
    }

    // A name read from a cache file must be one path component, so that no path built from stored
    // names leaves the cache's target.
    static bool isAcceptableName(const std::string& name);

    // The little-endian byte record of legacy cache files: fsid, parentID, type byte, the two dates,
    // 16-bit name length, UTF-8 name, version byte, 64-bit size.
    LMDBData asData() const;
    // Nothing for a record that is short, has a bad type byte, or a name that is empty, not UTF-8 or
    // not a single path component. Records that end before the version or size read as version 0 /
    // size -1.
    static std::optional<ContentIndexFSItem> fromData(std::span<const std::uint8_t> data);
};

template <> struct DataConvertible<ContentIndexFSItem> {
    static LMDBData asData(const ContentIndexFSItem& v) { return v.asData(); }
    static std::optional<ContentIndexFSItem> fromData(std::span<const std::uint8_t> d)
    {
        return ContentIndexFSItem::fromData(d);
    }
};

} // namespace tarnivo

template <> struct std::hash<tarnivo::ContentIndexFSItem> {
    std::size_t operator()(const tarnivo::ContentIndexFSItem& item) const noexcept
    {
        return std::hash<std::uint32_t>()(item.fsid);
    }
};

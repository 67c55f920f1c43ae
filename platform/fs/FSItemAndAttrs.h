#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// Identifies the file system that holds an entry: the major and minor number of its device, as statx
// reports them. The same value comes from every stat helper of platform/fs, so ids can be compared.
struct FSID {
    uint32_t val[2] = {0, 0};

    friend bool operator==(const FSID& a, const FSID& b)
    {
        return a.val[0] == b.val[0] && a.val[1] == b.val[1];
    }
};

// One entry of a folder listing.
struct FSItemAndAttrs {
    std::string fullPath; // the folder's path, "/" and the name
    std::string name;
    bool isDirectory = false; // symbolic links are never folders here
    bool isSymbolicLink = false;
    bool isRegularFile = false;
    uint64_t fileSize = 0;    // non-folders only
    timespec modifyTime{0, 0};
    timespec createTime{0, 0}; // birth time; 0 where the file system keeps none
    timespec accessTime{0, 0};
    std::optional<FSID> fileSystem;
    std::optional<uint64_t> object; // inode number
};

// The result of listing one folder. `errorNumber` is 0 when the whole folder was read; otherwise the
// errno of the failure (ENOENT, EACCES, ENOTDIR, ...) and `items` holds what was read before it.
struct DirectoryListing {
    int32_t errorNumber = 0;
    std::vector<FSItemAndAttrs> items;
};

} // namespace tarnivo

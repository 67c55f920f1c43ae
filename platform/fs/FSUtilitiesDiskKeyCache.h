#pragma once

#include <map>
#include <string>

namespace tarnivo {

// Disk keys by volume path, for one consumer handling one batch of items; not shared between threads.
struct FSUtilitiesDiskKeyCache {
    std::map<std::string, std::string> diskKeyCache;

    // The key of the volume at `volumePath`, computed on its first request.
    const std::string& keyForDisk(const std::string& volumePath);
};

} // namespace tarnivo

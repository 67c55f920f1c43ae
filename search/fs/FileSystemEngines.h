#pragma once

#include <memory>

namespace tarnivo {

class FSCILiveManager;

// Start-up wiring of the engines that read the volumes themselves, before the first search: the live
// name-cache search and the file-system engine join the search manager's engines, every search's
// engines over the one set of live caches given.
struct FileSystemEngines {
    static void registerAll(std::shared_ptr<FSCILiveManager> liveCaches);
};

} // namespace tarnivo

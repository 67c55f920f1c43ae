#pragma once

namespace tarnivo {

// Start-up wiring of the engines that read the volumes themselves, before the first search: the live
// name-cache search and the file-system engine join the search manager's engines.
struct FileSystemEngines {
    static void registerAll();
};

} // namespace tarnivo

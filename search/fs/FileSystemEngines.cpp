/*
 * Registers one factory per slot; each call builds a new engine, while the captured shared pointer
 * gives them all the same cache manager and keeps it alive as long as the factories exist.
 */
#include "search/fs/FileSystemEngines.h"

#include "search/fs/FSCILiveSearch.h"
#include "search/fs/FileSystemSearch.h"
#include "protocol/SearchEngineRegistry.h"

namespace tarnivo {

void FileSystemEngines::registerAll(std::shared_ptr<FSCILiveManager> liveCaches)
{
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::liveNameCache, [liveCaches] {
        return std::make_shared<FSCILiveSearch>(liveCaches);
    });
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::fileSystem, [liveCaches] {
        return std::make_shared<FileSystemSearch>(FileSystemSearch::Environment{.liveCaches = liveCaches});
    });
}

} // namespace tarnivo

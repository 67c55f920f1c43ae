/*
 * Registers a factory for the live name cache slot and one for the file system slot; a factory
 * builds a new shared engine each time it is called.
 */
#include "search/FileSystemEngines.h"

#include "search/FSCILiveSearch.h"
#include "search/FileSystemSearch.h"
#include "search/SearchEngineRegistry.h"

namespace tarnivo {

void FileSystemEngines::registerAll()
{
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::liveNameCache,
                                         [] { return std::make_shared<FSCILiveSearch>(); });
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::fileSystem,
                                         [] { return std::make_shared<FileSystemSearch>(); });
}

} // namespace tarnivo

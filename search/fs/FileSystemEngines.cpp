#include "search/fs/FileSystemEngines.h"

#include "search/fs/FSCILiveSearch.h"
#include "search/fs/FileSystemSearch.h"
#include "protocol/SearchEngineRegistry.h"

namespace tarnivo {

void FileSystemEngines::registerAll()
{
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::liveNameCache,
                                         [] { return std::make_shared<FSCILiveSearch>(); });
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::fileSystem,
                                         [] { return std::make_shared<FileSystemSearch>(); });
}

} // namespace tarnivo

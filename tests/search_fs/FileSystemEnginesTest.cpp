/*
 * Checks that registering the file system engines puts the live cache search ahead of the crawl in
 * the list the registry builds.
 */
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemEngines.h"

#include "protocol/SearchEngineRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnivo {
namespace {

TEST(FileSystemEngines, RegisterTheLiveCacheSearchBeforeTheFileSystemEngine)
{
    FileSystemEngines::registerAll(std::make_shared<FSCILiveManager>());
    const SearchEngines engines = SearchEngineRegistry::makeEngines();
    // The registry is shared by the whole process, so both slots are emptied before the first
    // assertion can leave the test; the engines already made stay usable.
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::liveNameCache, {});
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::fileSystem, {});

    std::vector<SearchResultSupplier> types;
    for (const auto& engine : engines.fileSystemSearchDataSources)
        types.push_back(engine->type());
    const auto live = std::find(types.begin(), types.end(), SearchResultSupplier::FSCILiveSearch);
    const auto crawl = std::find(types.begin(), types.end(), SearchResultSupplier::fileSystem);
    ASSERT_NE(live, types.end());
    ASSERT_NE(crawl, types.end());
    EXPECT_LT(live, crawl);
}

} // namespace
} // namespace tarnivo

// One content search for a word in a folder, run as a program of its own and printing the paths it
// finds one a line, so that a benchmark times it and compares its results as it does for `rg -l`.
#include "bench/PeerTiming.h"
#include "content/client/ScrivletXPC.h"
#include "content/search/ContentSearchEngines.h"
#include "content/search/ContentSearchType.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "query/SearchLocation.h"
#include "query/SearchQuery.h"
#include "search/SearchManager.h"
#include "search/fs/FSCILiveManager.h"
#include "search/fs/FileSystemSearch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    using namespace tarnivo;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WORD FOLDER\n", argv[0]);
        return 2;
    }
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    DefaultsStore defaults{std::filesystem::path()};
    ContentSearchEngines::registerAll(std::make_shared<ScrivletXPC>(),
                                      std::make_shared<ContentSearchTypeSettings>(DefaultsStore::standard()));
    QueryParseContext context;
    context.defaults = &defaults;
    const SearchQuery query(std::string(": content \"") + argv[1] + "\"",
                            SearchLocation::fromURLs({argv[2]}, "corpus"), false, context);
    SearchManager::Environment environment;
    environment.engines = SearchEngines{{},
                                        {std::make_shared<FileSystemSearch>(FileSystemSearch::Environment{
                                            .liveCaches = std::make_shared<FSCILiveManager>()})}};
    environment.defaults = &defaults;
    const auto owner = std::make_shared<bench::CountingOwner>();
    owner->keepResults = true;
    const auto manager = SearchManager::create(query, false, owner, environment);
    manager->search();
    if (!loop->runUntil([&] { return owner->finished; }, std::chrono::minutes(30)))
        return 1;
    for (const auto& path : owner->paths())
        std::printf("%s\n", path.c_str());
    // Done once the paths are out: tearing down the results and the engines is no part of a search.
    std::fflush(stdout);
    std::_Exit(0);
}

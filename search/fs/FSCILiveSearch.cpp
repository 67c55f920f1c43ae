#include "search/fs/FSCILiveSearch.h"

#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "query/QueryContainer.h"
#include "query/SearchLocation.h"
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"

#include <algorithm>
#include <set>

namespace tarnivo {

FSCILiveSearch::FSCILiveSearch(std::shared_ptr<FSCILiveManager> liveCaches, FSUtilities* fsUtilities)
    : liveCaches(liveCaches ? std::move(liveCaches) : FSCILiveManager::shared()),
      fsUtilities(fsUtilities ? *fsUtilities : FSUtilities::shared())
{
}

bool FSCILiveSearch::keepGoing(const SearchDataSourceDelegate& handler) const
{
    return !userCanceled && !handler.shouldStop();
}

bool FSCILiveSearch::path(const std::string& path, const std::vector<std::string>& isWithinAnyOf)
{
    return std::any_of(isWithinAnyOf.begin(), isWithinAnyOf.end(),
                       [&](const std::string& folder) { return pathIsInside(folder, path); });
}

std::optional<FSCILiveSearch::LStatAttrs> FSCILiveSearch::lstatAttrs(const std::string& path)
{
    FSItemAndAttrs item;
    if (!DirectoryIterator::describeItem(path, item) || !item.fileSystem)
        return std::nullopt;
    LStatAttrs attrs;
    attrs.isDirectory = item.isDirectory;
    attrs.size = item.fileSize;
    attrs.modificationTime = item.modifyTime.tv_sec;
    attrs.accessTime = item.accessTime.tv_sec;
    attrs.creationTime = item.createTime.tv_sec;
    return attrs;
}

void FSCILiveSearch::search(const QueryContainer& query, SearchDataSourceDelegate& handler)
{
    if (!query.isWordBasedSearch() || !query.whereLocation())
        return;
    const std::vector<std::string> locationPaths = query.whereLocation()->locationURLs();
    std::set<std::string> served;
    for (const std::string& url : locationPaths) {
        if (!keepGoing(handler))
            return;
        const std::shared_ptr<FSCILive> cache = liveCaches->liveCache(url, false);
        if (!cache || !served.insert(cache->diskKey).second)
            continue;
        serve(*cache, locationPaths, query, handler);
    }
}

void FSCILiveSearch::serve(FSCILive& cache, const std::vector<std::string>& locationPaths,
                           const QueryContainer& query, SearchDataSourceDelegate& handler)
{
    // The name test looks at an item's name only, so it runs on the cached names, before a path is built
    // for each of them.
    const std::vector<FSCILive::Candidate> candidates =
        cache.candidates([&](std::string_view name) { return query.isPossibleMatch(name, false); });
    for (const FSCILive::Candidate& candidate : candidates) {
        if (!keepGoing(handler))
            return;
        if (!path(candidate.path, locationPaths))
            continue;
        const auto attrs = lstatAttrs(candidate.path);
        if (!attrs)
            continue;
        handler.waitWhileBacklogged();
        if (!keepGoing(handler))
            return;
        handler.supplySearchResult(SearchResult({.supplier = SearchResultSupplier::FSCILiveSearch,
                                                 .diskKey = cache.diskKey,
                                                 .path = fsUtilities.profile().correctRootBasedPath(candidate.path),
                                                 .isDirectory = attrs->isDirectory,
                                                 .size = attrs->size,
                                                 .modDate = attrs->modificationTime,
                                                 .creationDate = attrs->creationTime,
                                                 .lastAccessDate = attrs->accessTime}),
                                   *this);
        cache.recordHit(candidate.folderID);
    }
}

} // namespace tarnivo

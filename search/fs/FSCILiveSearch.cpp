#include "search/fs/FSCILiveSearch.h"

#include "core/OperationQueue.h"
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

namespace {

// One lstat per candidate is nearly all of the engine's time, and the kernel spends it walking long
// paths: a few threads take the stats of a block of candidates at once, and the results still go
// out one by one in the candidates' order.
constexpr std::size_t statBlock = 512;
constexpr std::size_t statHelpers = 3;

OperationQueue& statQueue()
{
    static OperationQueue queue(static_cast<int>(statHelpers), "FSCILiveSearch stat");
    return queue;
}

} // namespace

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
    std::vector<FSCILive::Candidate> candidates =
        cache.candidates([&](std::string_view name) { return query.isPossibleMatch(name, false); });
    std::erase_if(candidates, [&](const FSCILive::Candidate& c) { return !path(c.path, locationPaths); });
    std::vector<std::optional<LStatAttrs>> attrsOfBlock;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!keepGoing(handler))
            return;
        const std::size_t inBlock = i % statBlock;
        if (inBlock == 0) {
            const std::size_t count = std::min(statBlock, candidates.size() - i);
            attrsOfBlock.assign(count, std::nullopt);
            forEachIndexTogether(statQueue(), std::min(statHelpers, count / 64), count,
                                 [&](std::size_t, std::size_t at) {
                                     attrsOfBlock[at] = lstatAttrs(candidates[i + at].path);
                                     return keepGoing(handler);
                                 });
        }
        const FSCILive::Candidate& candidate = candidates[i];
        const auto& attrs = attrsOfBlock[inBlock];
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

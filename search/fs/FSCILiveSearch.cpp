/*
 * Answers a word search from the cached names of the volumes its locations lie on. Each volume's
 * cache is served once: names are matched first, paths outside the locations are dropped, and the
 * rest are checked on disk in blocks. The lookups fill one result slot per candidate, shared out
 * among helper threads when there are many folders; the block then goes to the handler and the
 * folders that gave results are credited. A query that is not word-based or has no location gives
 * nothing.
 */
#include "search/fs/FSCILiveSearch.h"

#include "core/OperationQueue.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/SearchLocation.h"
#include "query/SearchQuery.h"
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace tarnivo {

namespace {

// One lstat per candidate is most of the engine's time, and the kernel spends it walking long paths:
// a few threads take the stats of a block of candidates at once, and the block's results go out
// together in the candidates' order. The candidates of one folder come one after another; where a
// folder has several, they are looked up relative to the folder, which is walked to once.
constexpr std::size_t statBlock = 512;
// Runs of one or two candidates are looked up by full path; from three on, the folder is opened
// first.
constexpr std::size_t folderLookupMinimum = 3;

std::optional<FSCILiveSearch::LStatAttrs> attrsOf(const FSItemAndAttrs& item)
{
    if (!item.fileSystem)
        return std::nullopt;
    FSCILiveSearch::LStatAttrs attrs;
    attrs.isDirectory = item.isDirectory;
    attrs.size = item.fileSize;
    attrs.modificationTime = item.modifyTime.tv_sec;
    attrs.accessTime = item.accessTime.tv_sec;
    attrs.creationTime = item.createTime.tv_sec;
    return attrs;
}

// A candidate's folder, "/" included, and its name.
std::string_view folderOf(std::string_view path)
{
    // "/a/b" gives "/a/" and "/a" gives "/". Without a slash, npos + 1 wraps to 0 and the result
    // is empty. The view points into the caller's text, which must outlive it.
    return path.substr(0, path.rfind('/') + 1);
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

} // namespace

FSCILiveSearch::FSCILiveSearch(std::shared_ptr<FSCILiveManager> liveCaches, FSUtilities& fsUtilities)
    : liveCaches(std::move(liveCaches)), fsUtilities(fsUtilities)
{
}

bool FSCILiveSearch::keepGoing(const SearchDataSourceDelegate& handler) const
{
    // Called while helpers run as well, so `shouldStop` must bear calls from several threads at
    // once.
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
    if (!DirectoryIterator::describeItem(path, item))
        return std::nullopt;
    return attrsOf(item);
}

void FSCILiveSearch::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    if (!query.parsed().isWordBasedSearch() || !query.whereLocation())
        return;
    const std::vector<std::string> locationPaths = query.whereLocation()->locationURLs();
    std::set<std::string> served;
    for (const std::string& url : locationPaths) {
        if (!keepGoing(handler))
            return;
        const std::shared_ptr<FSCILive> cache = liveCaches->liveCache(url, false);
        // Two locations on one volume, such as /a and /b, share a cache. The first pass serves it
        // for all locations, so a second would repeat every result.
        if (!cache || !served.insert(cache->diskKey).second)
            continue;
        serve(*cache, locationPaths, query, handler);
    }
}

void FSCILiveSearch::serve(FSCILive& cache, const std::vector<std::string>& locationPaths,
                           const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    // The name test looks at an item's name only, so it runs on the cached names, before a path is built
    // for each of them.
    std::vector<FSCILive::Candidate> candidates = cache.candidates(
        [&](std::string_view name) { return query.nameMatcher().isPossibleMatch(name, false); }, &statQueue,
        statHelpers);
    std::erase_if(candidates, [&](const FSCILive::Candidate& c) { return !path(c.path, locationPaths); });
    std::vector<std::optional<SearchResult>> resultsOfBlock;
    std::vector<std::pair<std::size_t, std::size_t>> folderRuns; // [from, to) in the block, one folder each
    for (std::size_t blockStart = 0; blockStart < candidates.size(); blockStart += statBlock) {
        if (!keepGoing(handler))
            return;
        const std::size_t count = std::min(statBlock, candidates.size() - blockStart);
        const auto candidate = [&](std::size_t at) -> FSCILive::Candidate& { return candidates[blockStart + at]; };
        // Empties every slot; one that is still empty after the lookups gave no result.
        resultsOfBlock.assign(count, std::nullopt);
        folderRuns.clear();
        for (std::size_t at = 0; at < count; ++at) {
            // Only neighbours join a run: candidates from folders A A B A give [0,2), [2,3) and
            // [3,4).
            if (folderRuns.empty() || folderOf(candidate(at).path) != folderOf(candidate(folderRuns.back().first).path))
                folderRuns.emplace_back(at, at);
            folderRuns.back().second = at + 1;
        }
        // One helper per 64 runs, at most three: 63 runs get none, 130 get two, 192 or more get
        // three. Runs never overlap, so the threads write to different slots and need no lock.
        forEachIndexTogether(
            statQueue, std::min(statHelpers, folderRuns.size() / 64), folderRuns.size(),
            [&](std::size_t, std::size_t run) {
                const auto [from, to] = folderRuns[run];
                const auto folder = to - from < folderLookupMinimum
                                        ? nullptr
                                        : DirectoryIterator::openForLookups(std::string(folderOf(candidate(from).path)));
                for (std::size_t at = from; at < to; ++at) {
                    const std::string& path = candidate(at).path;
                    FSItemAndAttrs item;
                    // Without an open folder, be it a short run or a null from opening, the full
                    // path is used. An item that can't be described, such as one deleted since the
                    // crawl, leaves its slot empty.
                    if (!(folder ? DirectoryIterator::describeItem(*folder, nameOf(path), item)
                                 : DirectoryIterator::describeItem(path, item)))
                        continue;
                    if (const auto attrs = attrsOf(item))
                        resultsOfBlock[at] = SearchResult({.supplier = SearchResultSupplier::FSCILiveSearch,
                                                           .diskKey = cache.diskKey,
                                                           .path = fsUtilities.profile().correctRootBasedPath(path),
                                                           .isDirectory = attrs->isDirectory,
                                                           .size = attrs->size,
                                                           .modDate = attrs->modificationTime,
                                                           .creationDate = attrs->creationTime,
                                                           .lastAccessDate = attrs->accessTime});
                }
                // Stopping is checked after a run, not within it, so a run once begun is finished.
                return keepGoing(handler);
            });
        // The block's results go out together, in the candidates' order.
        std::vector<SearchResult> results;
        std::vector<std::uint32_t> hits;
        for (std::size_t at = 0; at < count; ++at)
            if (resultsOfBlock[at]) {
                results.push_back(std::move(*resultsOfBlock[at]));
                // One hit per result: a folder with three matching files is credited three times.
                hits.push_back(candidate(at).folderID);
            }
        handler.waitWhileBacklogged();
        // Asked again because the stop may have come during the lookups or the wait; the block,
        // perhaps only partly filled, is then dropped and credits no folder.
        if (!keepGoing(handler))
            return;
        handler.supplySearchResults(std::move(results), *this);
        cache.recordHits(hits);
    }
}

} // namespace tarnivo

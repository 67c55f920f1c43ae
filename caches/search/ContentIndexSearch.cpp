/*
 * Answers one query from the caches in up to two passes, by name and then by document contents.
 * Each pass asks `caches` for its own list and takes the caches one at a time: open, hand results
 * to the handler in batches, close. Both passes read the stop signals through keepGoing(), so a
 * stop set from elsewhere takes effect at the next check and not at once. ContentIndexEngines
 * connects this to the search registry by registering a factory that builds the engine around a
 * function giving the current caches.
 */
#include "caches/search/ContentIndexSearch.h"

#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "caches/index/ContentIndexServices.h"
#include "content/search/ContentSearchCommand.h"
#include "core/ActivityItem.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/Preferences.h"
#include "protocol/CachedFolderListings.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchEngineRegistry.h"
#include "protocol/SearchResultsBucket.h"
#include "query/SearchQuery.h"
#include "query/TextSupport.h"

#include <set>

namespace tarnivo {

namespace {

// Text longer than the opening bracket means that a name is already in it, so a comma goes first:
// caches A and B give ["A", "B"], and an empty list gives [].
std::string printed(const std::vector<std::shared_ptr<ContentIndex>>& caches)
{
    std::string text = "[";
    for (const auto& cache : caches)
        text += (text.size() > 1 ? ", \"" : "\"") + cache->displayName + "\"";
    return text + "]";
}

// Both the wanted and the excluded words of a content search go through here, so they reach the
// cache split and lowercased in the same way.
std::vector<std::string> lowercasedParts(std::string_view text)
{
    auto parts = searchWordParts(text);
    for (auto& part : parts)
        part = lowercased(part);
    return parts;
}

} // namespace

ContentIndexSearch::ContentIndexSearch(std::shared_ptr<const ContentIndexServices> services,
                                       CachesForLocation caches)
    : services(std::move(services)), caches(std::move(caches))
{
}

// Only raises the flag; the loops notice it at their next keepGoing(). Nothing here lowers it
// again, so a stopped engine object stays stopped.
void ContentIndexSearch::searchShouldStop()
{
    userCanceled.access([](bool& canceled) { canceled = true; });
}

bool ContentIndexSearch::keepGoing(const SearchDataSourceDelegate& handler) const
{
    return !userCanceled.value() && !handler.shouldStop();
}

void ContentIndexSearch::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    // Read at each search, so turning caching on or off needs no new registration.
    if (!Preferences::boolValue(Preferences::Keys::diskCatalogCaching, *services->defaults))
        return;
    // A query made of a content command alone has no search words: it skips the names and still
    // gets the content pass.
    if (!query.parsed().searchWords().empty())
        searchNames(query, handler);
    searchContentIfNeeded(query, handler);
}

void ContentIndexSearch::searchNames(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    const auto list = caches(query.whereLocation());
    LogFunc("cachesForLocations: " + printed(list));
    for (const auto& cache : list) {
        if (!keepGoing(handler))
            continue;
        cache->syncBeforeSearch();
        try {
            // The bookmark is resolved on the main queue and the search waits for it. A failure is
            // only logged, because the stored names can be searched without the target.
            MainQueue::sync([&] {
                if (cache->isTargetMounted())
                    cache->resolveTargetBookmarkForSandbox(true);
            });
        } catch (const std::exception& error) {
            LogFunc(std::string("no main queue to resolve the target: ") + error.what());
        }
        try {
            cache->open();
        } catch (const std::exception& error) {
            LogFunc(std::string("error: ") + error.what());
            return;
        }
        try {
            cache->scheduleRefreshIfNeeded();
            // The second argument answers "stop now?", the reverse of keepGoing().
            cache->searchForFSItemNames(
                query.nameMatcher(), [&] { return !keepGoing(handler); },
                [&](std::vector<SearchResult> batch) {
                    handler.supplySearchResults(std::move(batch), *this);
                });
        } catch (const std::exception& error) {
            // The cache is open by this point, so this way out has to close it too; a failed
            // open() above has nothing to close.
            cache->close();
            LogFunc(std::string("error: ") + error.what());
            return;
        }
        cache->close();
    }
}

void ContentIndexSearch::searchContentIfNeeded(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    const auto command = query.parsed().findCommand<ContentSearchCommand>();
    if (!command)
        return;
    // Made after the check for a command, so a search by name alone shows no such activity. The
    // handler's cancel target ties the activity's cancelling to this search.
    auto activity =
        ActivityItem::create(std::nullopt, "Searching Caches", "Searched", "", ActivityItem::Image::search,
                             false, handler.cancelTarget(), services->activities);
    const auto list = caches(query.whereLocation());
    LogFunc("cachesForLocations: " + printed(list));
    const auto words = lowercasedParts(command->wordsToSearchForString);
    const auto excluded = lowercasedParts(command->wordsToExcludeString);
    for (const auto& cache : list) {
        if (!cache->diskContentIndex() || !keepGoing(handler))
            continue;
        try {
            cache->open();
        } catch (const std::exception&) {
            // Leaves the loop and not the method, so that the activity is still removed at the
            // end.
            break;
        }
        // The bucket and the set of reported paths are new for each cache: a path is reported once
        // per cache, however many passes find it.
        SearchResultsBucket bucket(services->clock);
        std::set<std::string> reported;
        // One run over the cache's matches. Its return ends this run alone; the rest of the bucket
        // is still supplied and the cache closed below.
        auto streamPass = [&](bool wholeWords) {
            for (const auto& [item, score] : cache->searchContent(words, excluded, wholeWords, command->allWords)) {
                if (!keepGoing(handler))
                    return;
                const auto path = cache->pathFor(item.fsid);
                // The name matcher applies to content hits as well, so both conditions must hold.
                // The insertion comes last, so that only a path that passed the other tests counts
                // as reported.
                if (path.empty() || !query.nameMatcher().isPossibleMatch(path, false) ||
                    !reported.insert(path).second)
                    continue;
                auto result = cache->fsItemToSearchResult(item, path);
                result.searchResultMatchUsingContent = true;
                result.contentSearchResultsRank = score;
                result.tryCollectSummaryLines = true;
                bucket.add(std::move(result));
                if (bucket.isTimeToEmpty())
                    handler.supplySearchResults(bucket.empty(), *this);
            }
        };
        // Unless whole words were asked for, a first pass supplies the whole-word matches ahead of
        // the looser ones. The second pass meets those files again and `reported` drops them. With
        // wholeWord set, or on the legacy format, just the one pass below runs.
        if (!command->wholeWord && !cache->isOnLegacyLMDBFormat())
            streamPass(true);
        if (keepGoing(handler))
            streamPass(command->wholeWord);
        // Results added since the bucket was last emptied would otherwise be lost with it.
        if (auto rest = bucket.empty(); !rest.empty())
            handler.supplySearchResults(std::move(rest), *this);
        cache->close();
    }
    activity->remove();
}

// The factory keeps copies of both arguments. `registered` is called when a search asks for its
// caches, not at registration, so caches added later are found.
void ContentIndexEngines::registerAll(std::shared_ptr<const ContentIndexServices> services,
                                      std::function<std::vector<std::shared_ptr<ContentIndex>>()> registered)
{
    SearchEngineRegistry::registerEngine(SearchEngineRegistry::Slot::contentIndex, [services, registered] {
        return std::make_shared<ContentIndexSearch>(
            services, [registered](const std::optional<SearchLocation>& location) {
                return ContentIndex::cachesForLocation(location, registered());
            });
    });
}

void ContentIndexEngines::registerAll(std::shared_ptr<const ContentIndexServices> services)
{
    // The shared registry is named inside the lambdas, so registering does not create it; the
    // first call that needs its list does.
    registerAll(std::move(services), [] { return ContentIndexManager::shared().indexes(); });
    CachedFolderListings::setLister([](const std::string& folder) {
        std::vector<std::string> paths;
        for (const auto& child : ContentIndexManager::shared().loadChildrenFromCache(folder))
            paths.push_back(child.string());
        return paths;
    });
}

} // namespace tarnivo

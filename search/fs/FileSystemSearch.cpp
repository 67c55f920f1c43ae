#include "search/fs/FileSystemSearch.h"

#include "core/ActivityController.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/OperationQueue.h"
#include "platform/fs/DirectoryIterator.h"
#include "platform/fs/FSErrors.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/MountTable.h"
#include "platform/fs/PathText.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"
#include "query/MaxDepth.h"
#include "query/SearchLocation.h"
#include "query/SearchQuery.h"
#include "search/fs/FSCILive.h"
#include "search/fs/FSCILiveManager.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <dirent.h>

namespace tarnivo {

namespace {

// One iterator (and its 64 KiB buffer) per crawl worker thread.
DirectoryIterator& threadIterator()
{
    thread_local DirectoryIterator iterator;
    return iterator;
}

} // namespace

FileSystemSearch::FileSystemSearch(Environment environment)
    : liveCaches(std::move(environment.liveCaches)),
      activityController(std::move(environment.activityController)), clock(environment.clock),
      fsUtilities(*environment.fsUtilities), progressUpdateTimer(progressInterval, true, clock)
{
}

FileSystemSearch::~FileSystemSearch()
{
    LogFunc("");
}

std::int64_t FileSystemSearch::fsidKey(const FSID& fsid)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(fsid.val[0]) << 32) |
                                     static_cast<std::uint64_t>(fsid.val[1]));
}

std::string FileSystemSearch::activityTitle(const SearchQuery& query)
{
    std::string words;
    for (const std::string& word : query.parsed().searchWordsOriginalCase()) {
        if (!words.empty())
            words += ' ';
        words += word;
    }
    if (words.empty())
        return "Searching File System";
    return "Searching File System for \u201c" + words + "\u201d";
}

bool FileSystemSearch::usesCatalogSearch(const SearchQuery& query, const std::string& url) const
{
    return !query.parsed().searchWords().empty() && !query.parsed().findCommand<MaxDepth>() &&
           !query.parsed().includesORStatement() && !query.parsed().booleanExpr().hasCommandUnderOr() &&
           fsUtilities.profile().isDiskURL(url);
}

CatalogSearchCriteria FileSystemSearch::prepareSearchArguments(const SearchQuery& query)
{
    const QuerySearchArguments& arguments = query.parsed().querySearchArguments();
    CatalogSearchCriteria criteria;
    // The catalog's ranges include their upper bound; the query's do not.
    const auto seconds = [](const DateRange& range) {
        return CatalogSearchCriteria::SecondsRange{range.lowerBound, range.upperBound - 1};
    };
    if (arguments.word && !query.soundex() && !query.parsed().includesORStatement())
        criteria.partialName = *arguments.word;
    else if (arguments.modificationDate)
        criteria.modificationDate = seconds(*arguments.modificationDate);
    else if (arguments.creationDate)
        criteria.creationDate = seconds(*arguments.creationDate);
    else if (arguments.fileSize) {
        const auto bytes = [](std::int64_t value) {
            return static_cast<std::uint64_t>(std::max<std::int64_t>(0, value));
        };
        if (arguments.fileSize->upperBound > 0)
            criteria.fileSize = CatalogSearchCriteria::SizeRange{bytes(arguments.fileSize->lowerBound),
                                                                 bytes(arguments.fileSize->upperBound) - 1};
        else
            criteria.fileSize = CatalogSearchCriteria::SizeRange{1, 0}; // an empty range
        criteria.matchDirectories = false;
    }
    return criteria;
}

bool FileSystemSearch::shouldSkip(const std::string& path, const std::vector<std::string>& skipPaths,
                                  const std::vector<std::string>& skipIncludes)
{
    for (const std::string& skip : skipPaths)
        if (path == skip)
            return true;
    for (const std::string& include : skipIncludes)
        if (::memmem(path.data(), path.size(), include.data(), include.size()))
            return true;
    return false;
}

void FileSystemSearch::searchShouldStop()
{
    userCanceled = true;
    runningCatalogSearch.access([](CatalogSearch* running) {
        if (running)
            running->cancel();
    });
}

void FileSystemSearch::cancel(ActivityItem&)
{
    userCanceled = true;
}

void FileSystemSearch::search(const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    // Cancelling the item in the Activity window cancels the whole search.
    progressItem = ActivityItem::create(std::nullopt, activityTitle(query), "Searched", "",
                                        ActivityItem::Image::search, false, handler.cancelTarget(),
                                        activityController);

    std::vector<std::string> urls;
    if (query.whereLocation())
        urls = query.whereLocation()->disksForLocations();

    // The crawl stays on the file systems of the searched locations.
    std::set<std::int64_t> allowed;
    for (const std::string& url : urls)
        if (const auto id = FSUtilities::fsid(url))
            allowed.insert(fsidKey(*id));
    const std::optional<std::set<std::int64_t>> allowedFsids(std::move(allowed));

    for (const std::string& url : urls) {
        if (handler.shouldStop())
            break;
        const std::string diskKey = FSUtilities::keyForDisk(url, fsUtilities.profile());
        if (usesCatalogSearch(query, url)) {
            const int error = searchfs(url, diskKey, query, handler);
            if (error != ENOTSUP && error != EPERM)
                continue;
        }
        LogFunc("Iteration");
        // Linux file systems report no folder count, so the item gets no total.
        makeSkipPaths(url);
        iterate(url, url, diskKey, allowedFsids, query, handler);
        LogFunc("");
    }

    MainQueue::post([item = progressItem] { item->remove(); });
}

int FileSystemSearch::searchfs(const std::string& diskPath, const std::string& diskKey,
                               const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    CatalogSearch catalog(diskPath, prepareSearchArguments(query));
    runningCatalogSearch.access([&](CatalogSearch*& running) { running = &catalog; });
    struct Unregister {
        Locked<CatalogSearch*>& running;
        ~Unregister()
        {
            running.access([](CatalogSearch*& r) { r = nullptr; });
        }
    } unregister{runningCatalogSearch};
    if (userCanceled)
        return ECANCELED;

    std::vector<CatalogMatch> matches;
    bool start = true;
    for (;;) {
        const int error = catalog.search(start, matches);
        if (error == 0 || error == EAGAIN) {
            for (const CatalogMatch& match : matches) {
                if (handler.shouldStop() || !query.nameMatcher().isPossibleMatch(match.path, false))
                    continue;
                handler.waitWhileBacklogged();
                if (handler.shouldStop())
                    continue;
                foundItem({.diskKey = diskKey,
                           .path = match.path,
                           .isDirectory = match.isDirectory,
                           .size = match.isDirectory ? 0 : match.size,
                           .modDate = match.modificationTime,
                           .creationDate = match.creationTime,
                           .lastAccessDate = match.accessTime},
                          handler);
            }
        }
        if (error == EBUSY) // the volume changed: start over; the manager drops repeated paths
            start = true;
        else if (error == EAGAIN)
            start = false;
        else {
            if (error != 0)
                LogFunc("catalog search of " + diskPath + " ended with " + errnoName(error));
            return error;
        }
        // Stopped between two calls: "try again", as a catalog call that had more to give.
        if (handler.shouldStop())
            return EAGAIN;
    }
}

void FileSystemSearch::makeSkipPaths(const std::string& base)
{
    skipPaths = {appendingPathComponent(base, "Volumes"), appendingPathComponent(base, "System/Volumes"),
                 appendingPathComponent(base, "Network")};
    skipIncludes = {"/Backups.backupdb"};
}

std::shared_ptr<FSCILive> FileSystemSearch::liveCacheForUpdating(const std::string& disk)
{
    liveCaches->purgeByDate(clock->now(), FSCILiveManager::staleInterval);
    auto cache = liveCaches->liveCache(disk, true);
    if (!cache || !cache->needsUpdates())
        return nullptr;
    cache->beginUpdates();
    return cache;
}

void FileSystemSearch::iterate(const std::string& path, const std::string& disk, const std::string& diskKey,
                               const std::optional<std::set<std::int64_t>>& allowedFsids,
                               const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    const std::shared_ptr<FSCILive> liveCache = liveCacheForUpdating(disk);
    const auto depthCommand = query.parsed().findCommand<MaxDepth>();
    const std::int64_t depthLimit = depthCommand ? depthCommand->maxDepth : 0;
    const std::string volumeRoot = fsUtilities.profile().diskPathFromFullPath(path);

    MountPoints mountPoints;
    if (const auto inside = MountTable::mountPointsInside(*MountTable::current(), path))
        mountPoints.emplace(inside->begin(), inside->end());
    const HiddenRule hides{.systemFolders = !fsUtilities.isInsideOSDirectory(path),
                           .invisibleItems = !fsUtilities.isInvisibleOrInsidePackage(path)};
    Locked<std::deque<Folder>> pending{
        std::deque<Folder>{Folder{path, std::nullopt, FSUtilities::fsid(path), nullptr}}};
    OperationQueue crawlQueue(crawlWidth);
    // The operation that ends a batch puts the next one on the queue, so the queue never runs dry
    // between batches and no thread has to be woken to start each one; this thread waits for the end.
    // The batch's folders and operations stay until then, so the thread that starts the next batch
    // frees them all while the other worker waits for work (memory freed on another thread than the
    // one that took it locks that thread's heap), and an operation carries only an index.
    std::vector<Folder> batch;
    std::vector<std::shared_ptr<Operation>> operations;
    std::atomic<std::size_t> unfinished{0};
    std::function<void()> startBatch;
    const auto listFolder = [&](std::size_t index) {
        if (!userCanceled) {
            std::vector<Folder> subfolders = iterateDirectory(
                batch[index], liveCache.get(), diskKey, allowedFsids, mountPoints, hides, query, handler);
            // The last of a folder's subfolders to be listed closes it here, beside the other
            // listings, rather than at the batch's end, while the other worker waits for work.
            batch[index].parent.reset();
            pending.access([&](std::deque<Folder>& folders) {
                for (Folder& subfolder : subfolders)
                    if (depthLimit < 1 || MaxDepth::calcPathDepth(subfolder.path, false, volumeRoot) <= depthLimit)
                        folders.push_back(std::move(subfolder));
            });
        }
        if (--unfinished == 0)
            startBatch();
    };
    startBatch = [&] {
        for (;;) {
            operations.clear();
            batch = userCanceled ? std::vector<Folder>() : pending.access([](std::deque<Folder>& folders) {
                const std::size_t count = std::min(batchSize, folders.size());
                std::vector<Folder> taken(std::make_move_iterator(folders.begin()),
                                          std::make_move_iterator(folders.begin() + count));
                folders.erase(folders.begin(), folders.begin() + count);
                return taken;
            });
            if (batch.empty())
                return;
            // One share is this thread's until every operation is queued, so no operation can start
            // the next batch while this one is still being laid out; if they all ended meanwhile, this
            // thread starts it.
            unfinished = batch.size() + 1;
            for (std::size_t index = 0; index < batch.size(); ++index)
                operations.push_back(crawlQueue.addOperation([&listFolder, index] { listFolder(index); }));
            if (--unfinished != 0)
                return;
        }
    };
    startBatch();
    crawlQueue.waitUntilAllOperationsAreFinished();

    if (liveCache)
        liveCache->finaliseUpdate(handler.shouldStop());
    liveCaches->purgeBySize(FSCILiveManager::maxBytesPerDisk);
}

std::vector<FileSystemSearch::Folder>
FileSystemSearch::iterateDirectory(const Folder& folder, FSCILive* liveCache, const std::string& diskKey,
                                   const std::optional<std::set<std::int64_t>>& allowedFsids,
                                   const MountPoints& mountPoints, const HiddenRule& hides,
                                   const SearchQuery& query, SearchDataSourceDelegate& handler)
{
    const std::string& directoryPath = folder.path;
    if (shouldSkip(directoryPath, skipPaths, skipIncludes))
        return {};
    if (!handler.showHiddenItems() &&
        ((hides.systemFolders && fsUtilities.isInsideOSDirectory(directoryPath)) ||
         (hides.invisibleItems && fsUtilities.isInvisibleOrInsidePackage(directoryPath))))
        return {};

    // Listed in bulk; attributes are read only where they are needed: for mount points (their file
    // system decides whether to enter them) and for entries whose kind the listing doesn't tell. Any
    // other folder lies on the file system of the folder listed. A matching item's size and dates are
    // left to the search, which reads them on its judging threads, and only for what it keeps. The live
    // cache needs names only.
    thread_local FSCILive::FolderContents contents;
    contents.clear();
    std::vector<SearchResult::Found> matches;
    std::vector<Folder> subfolders;
    // Where each subfolder stands among the folders recorded in the cache.
    std::vector<std::size_t> cachedFolderIndex;
    std::shared_ptr<const FolderDescriptor> listed;
    const int32_t error = threadIterator().forEachEntry(
        directoryPath,
        [&](const DirectoryEntry& entry) {
            const bool wanted = query.nameMatcher().isPossibleMatch(entry.name(), false);
            const auto kind = entry.kind();
            const bool listedAsFile =
                kind == DirectoryEntry::Kind::file || kind == DirectoryEntry::Kind::symbolicLink;
            if (listedAsFile && !wanted) {
                if (liveCache)
                    contents.addFile(entry.name());
                return;
            }
            FSItemAndAttrs item;
            item.fullPath = entry.path();
            bool attributesUnread = true;
            if (listedAsFile) {
                item.isRegularFile = kind == DirectoryEntry::Kind::file;
            } else if (kind == DirectoryEntry::Kind::directory && mountPoints &&
                       !mountPoints->contains(item.fullPath)) {
                item.isDirectory = true;
                item.fileSystem = folder.fileSystem;
            } else if (entry.describe(item)) {
                attributesUnread = false;
            } else {
                return;
            }
            if (item.isDirectory &&
                (!allowedFsids || !item.fileSystem || allowedFsids->contains(fsidKey(*item.fileSystem)))) {
                subfolders.push_back(Folder{wanted ? item.fullPath : std::move(item.fullPath), std::nullopt,
                                            item.fileSystem, nullptr});
                cachedFolderIndex.push_back(contents.folderCount());
            }
            if (liveCache) {
                if (item.isDirectory)
                    contents.addFolder(entry.name());
                else
                    contents.addFile(entry.name());
            }
            if (wanted) {
                auto& found =
                    matches.emplace_back(SearchResult::Found::listed(item, std::move(item.fullPath)));
                found.diskKey = diskKey;
                found.attributesUnread = attributesUnread;
            }
        },
        folder.parent.get(), &listed);
    if (error != 0)
        LogFunc("cannot list " + directoryPath + ": " + errnoName(error));
    for (Folder& subfolder : subfolders)
        subfolder.parent = listed;

    // A folder that could not be read whole keeps what the cache knew of it: recording the part that
    // was read would make the rest look deleted.
    if (liveCache && error == 0) {
        const std::vector<std::uint32_t> childIDs =
            liveCache->recordListing(directoryPath, folder.cacheID, contents);
        for (std::size_t i = 0; i < subfolders.size(); ++i)
            if (cachedFolderIndex[i] < childIDs.size())
                subfolders[i].cacheID = childIDs[cachedFolderIndex[i]];
    }

    for (SearchResult::Found& found : matches) {
        if (handler.shouldStop())
            break;
        handler.waitWhileBacklogged();
        if (handler.shouldStop())
            break;
        foundItem(std::move(found), handler);
    }

    const auto count = static_cast<std::int64_t>(subfolders.size());
    handler.supplySearchedDirectoriesProgress(count);
    const std::int64_t total = directoriesSearched_.access([&](std::int64_t& n) { return n += count; });
    if (progressItem && progressUpdateTimer.hasElapsed())
        MainQueue::post([item = progressItem, total] {
            if (!item->totalUnitCount())
                return;
            item->setCompletedUnitCount(total);
            item->save();
        });
    return subfolders;
}

void FileSystemSearch::foundItem(SearchResult::Found found, SearchDataSourceDelegate& handler)
{
    found.supplier = SearchResultSupplier::fileSystem;
    found.path = fsUtilities.profile().correctRootBasedPath(std::move(found.path));
    handler.supplySearchResult(SearchResult(std::move(found)), *this);
}

} // namespace tarnivo

#pragma once

#include "core/ActivityController.h"
#include "core/ActivityItem.h"
#include "core/ActivityItemCancelProtocol.h"
#include "core/Clock.h"
#include "core/DelayTimer.h"
#include "core/Locked.h"
#include "platform/fs/CatalogSearch.h"
#include "platform/fs/FSItemAndAttrs.h"
#include "platform/fs/FSUtilities.h"
#include "protocol/SearchDataSource.h"
#include "protocol/SearchResult.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace tarnivo {

class ActivityController;
class CatalogSearch;
class FSCILive;
class FSCILiveManager;
class FolderDescriptor;
class SearchDataSourceDelegate;

// Finds files and folders by name by reading the volumes themselves: a whole volume searched for a
// plain name goes to the catalog search, anything else is crawled folder by folder, which also fills
// the volume's live name cache for later word searches.
class FileSystemSearch final : public SearchDataSource, public ActivityItemCancelProtocol {
  public:
    static constexpr int crawlWidth = 2;          // folders listed at once
    static constexpr std::size_t batchSize = 256; // folders handed to the crawl queue at once
    static constexpr double progressInterval = 0.25;

    // What the engine works with: the live caches it fills (required); the Activity window's
    // registry (empty: the process-wide one); the clock and the running system's file facts unless a
    // test gives its own.
    struct Environment {
        std::shared_ptr<FSCILiveManager> liveCaches;
        std::shared_ptr<ActivityController> activityController = ActivityController::shared();
        std::shared_ptr<const Clock> clock = Clock::shared();
        FSUtilities* fsUtilities = &FSUtilities::shared();
    };

    explicit FileSystemSearch(Environment environment);
    ~FileSystemSearch() override;

    std::string debugDescription() const override { return "FileSystemSearch"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::fileSystem; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;
    void searchShouldStop() override;
    void cancel(ActivityItem& item) override;

    // Subfolders the crawls of this search have found so far.
    std::int64_t directoriesSearched() const { return directoriesSearched_.value(); }

    static std::int64_t fsidKey(const FSID& fsid);
    // Whether a location URL is searched with the catalog search (else it is crawled).
    bool usesCatalogSearch(const SearchQuery& query, const std::string& url) const;
    // The catalog criteria for a query: its name word, else a modification-date, creation-date or
    // file-size range (files only), else none.
    static CatalogSearchCriteria prepareSearchArguments(const SearchQuery& query);
    static bool shouldSkip(const std::string& path, const std::vector<std::string>& skipPaths,
                           const std::vector<std::string>& skipIncludes);
    // "Searching File System for “<words>”".
    static std::string activityTitle(const SearchQuery& query);

    // Searches one whole volume; 0 when searched to its end, EAGAIN when the delegate stopped it
    // between two catalog calls, ECANCELED when the engine was stopped before it began, else the
    // error that ended it (ENOTSUP and EPERM ask for a crawl instead).
    int searchfs(const std::string& diskPath, const std::string& diskKey, const SearchQuery& query,
                 SearchDataSourceDelegate& handler);

  private:
    // A folder the crawl is to list, with its id in the live cache when its parent's listing recorded it.
    struct Folder {
        std::string path;
        std::optional<std::uint32_t> cacheID;
        std::optional<FSID> fileSystem; // of the folder itself
        // Its parent, held open while the process has descriptors to spare: opening a folder by its
        // whole path walks every folder above it again, much of a deep tree's listing time.
        std::shared_ptr<const FolderDescriptor> parent;
    };
    // The paths of the mount points below a crawled location; none when they are unknown.
    using MountPoints = std::optional<std::unordered_set<std::string>>;

    void makeSkipPaths(const std::string& base);
    std::shared_ptr<FSCILive> liveCacheForUpdating(const std::string& disk);
    void iterate(const std::string& path, const std::string& disk, const std::string& diskKey,
                 const std::optional<std::set<std::int64_t>>& allowedFsids, const SearchQuery& query,
                 SearchDataSourceDelegate& handler);
    // What a walk leaves out while hidden items are not shown: a folder it was asked to search is
    // searched whole, be it a system folder or a hidden one.
    struct HiddenRule {
        bool systemFolders = true;
        bool invisibleItems = true;
    };
    std::vector<Folder> iterateDirectory(const Folder& folder, FSCILive* liveCache,
                                         const std::string& diskKey,
                                         const std::optional<std::set<std::int64_t>>& allowedFsids,
                                         const MountPoints& mountPoints, const HiddenRule& hides,
                                         const SearchQuery& query, SearchDataSourceDelegate& handler);
    // Hands over what a listing or the catalog found, its path made root-based.
    void foundItem(SearchResult::Found found, SearchDataSourceDelegate& handler);

    const std::shared_ptr<FSCILiveManager> liveCaches;
    const std::shared_ptr<ActivityController> activityController;
    const std::shared_ptr<const Clock> clock;
    FSUtilities& fsUtilities;

    std::vector<std::string> skipPaths;
    std::vector<std::string> skipIncludes;
    std::atomic<bool> userCanceled{false};
    std::shared_ptr<ActivityItem> progressItem;
    Locked<std::int64_t> directoriesSearched_{0};
    DelayTimer progressUpdateTimer;
    // The running catalog search, so that a stop request can end its wait for the next batch.
    Locked<CatalogSearch*> runningCatalogSearch{nullptr};
};

} // namespace tarnivo

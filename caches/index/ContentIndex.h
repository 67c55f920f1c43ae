#pragma once

#include "caches/ContentIndexFSItem.h"
#include "caches/ContentIndexStorage.h"
#include "core/ActivityItemCancelProtocol.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "core/Locked.h"
#include "core/Preferences.h"
#include "core/Uuid.h"
#include "protocol/SearchResult.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>
#include <sys/types.h>

namespace tarnivo {

class ActivityItem;
class CacheVC_IndexInterface;
class ContentIndexPrompts;
struct ContentIndexServices;
class QueryNameMatcher;
class SearchLocation;
class SerialQueue;
class SimpleLMDB;
struct SavedIndexInfo;

// A failure of a content cache that does not come from its storage engine (a stored information
// object that cannot be read, a bookmark that cannot be made).
class ContentIndexError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    // A failure reported by another part (the extraction client), kept with its domain and code.
    explicit ContentIndexError(Error cause) : std::runtime_error(cause.message), cause(std::move(cause)) {}
    // The error object of any failure of the caches' work, for the alert.
    static Error errorOf(const std::exception& failure);

    std::optional<Error> cause;
};

// One content cache: the record of every file and folder under its target and, in the text modes,
// of the words of its documents, kept in a local cache file (SQLite, or the legacy LMDB format).
class ContentIndex : public ActivityItemCancelProtocol, public std::enable_shared_from_this<ContentIndex> {
  public:
    enum class ContentIndexMode : std::int64_t { off = 0, textDocuments = 1, ocrAndTextDocuments = 2 };
    enum class ContentIndexLMDBState { none, waitingToBuild, building };

    // Seconds since 2001-01-01 00:00:00 UTC of 0001-01-01, the date of a cache never built.
    static constexpr double distantPast = -63114076800.0;

    // The persisted information of a cache, kept by the engine as the JSON text "documentInfo".
    struct DocumentInfo {
        std::optional<std::filesystem::path> suggestedTarget; // stored as its file URL
        double lastUpdated = distantPast;           // seconds since 2001
        std::optional<std::int64_t> numberOfFSItems;
        ContentIndexMode lastIndexMode = ContentIndexMode::off;
        bool isDirty = false;
        std::optional<std::string> diskKey;

        std::string toJSON() const;
        // Throws ContentIndexError for a missing required key, a wrong type, a mode outside 0 to 2
        // or a target that is no file URL.
        static DocumentInfo fromJSON(std::string_view text);
        bool operator==(const DocumentInfo&) const = default;
    };

    // `services`: what the cache's work uses of the rest of the program (its registry's, or a test's).
    ContentIndex(std::shared_ptr<const ContentIndexServices> services, std::filesystem::path localDBFile,
                 std::optional<std::filesystem::path> targetURL = std::nullopt,
                 std::optional<std::vector<std::uint8_t>> targetBookmark = std::nullopt,
                 std::optional<std::filesystem::path> remoteDBFile = std::nullopt,
                 std::optional<std::vector<std::uint8_t>> remoteDBBookmark = std::nullopt,
                 const SavedIndexInfo* moreInfo = nullptr);
    ~ContentIndex() override;
    ContentIndex(const ContentIndex&) = delete;
    ContentIndex& operator=(const ContentIndex&) = delete;

    // A new cache for a target: its bookmark made and its information saved.
    static std::unique_ptr<ContentIndex> newIndex(std::shared_ptr<const ContentIndexServices> services,
                                                  const std::optional<std::filesystem::path>& targetURL,
                                                  const std::filesystem::path& localDBFile,
                                                  const std::optional<std::filesystem::path>& remoteDBFile);

    // Bracket every use of the storage engine; nested opens share one engine, and a close without
    // an open does nothing.
    void open();
    void close();
    bool isOpen() const;
    // The open engine; only between open() and close().
    ContentIndexStorage* storage() const { return storage_.get(); }

    void saveDocumentInfo();
    void loadDocumentInfo();
    void changeMode(ContentIndexMode to);
    void setDirty() { documentInfo.isDirty = true; }
    bool hasTextContent() const { return documentInfo.lastIndexMode != ContentIndexMode::off; }
    bool isOnLegacyLMDBFormat() const;
    ContentIndexLMDBState state() const { return state_.value(); }
    // Asks a running build to stop and the extraction service to stop reading its file.
    void cancel();
    void cancel(ActivityItem& item) override;

    // The path components of a URL below the target, compared by whole components.
    std::vector<std::string> pathParts(const std::filesystem::path& url) const;
    // The item for one file or folder on disk with a fresh id; not stored.
    ContentIndexFSItem urlToFSItem(std::uint32_t parentID, const std::filesystem::path& target);
    void write(const ContentIndexFSItem& item);
    std::string pathFor(std::uint32_t id);
    // Queries of the stored items. The name search, loadFolderContents and findItem need the
    // cache open; the listings open it themselves. A stop ends the name search with ECANCELED.
    void searchForFSItemNames(const QueryNameMatcher& names, const std::function<bool()>& shouldStop,
                              const std::function<void(std::vector<SearchResult>)>& results);
    SearchResult fsItemToSearchResult(const ContentIndexFSItem& item, const std::string& path) const;
    std::vector<std::string> allWords();
    std::vector<std::string> findDocumentsForWord(const std::string& word);
    std::vector<std::string> allFSItemNames();
    std::vector<std::string> pathsForFSItemName(const std::string& name);
    using FolderListing = std::map<std::string, ContentIndexFSItem>;
    std::optional<FolderListing> loadFolderContents(std::uint32_t id);
    std::optional<ContentIndexFSItem> findItem(const std::filesystem::path& url);
    std::vector<std::filesystem::path> loadChildren(const std::filesystem::path& directory);
    static constexpr std::size_t folderContentsCacheLimit = 64;
    // The stand-in for the target, which is never stored.
    static ContentIndexFSItem rootItem();

    bool isTargetMounted() const;
    std::string displayTargetLocationDescription() const;
    std::int64_t cacheSizeOnDisk() const;

    // False for paths holding a carriage return, a line feed or a colon, which caches leave out.
    static bool badNames(const std::filesystem::path& url);

    // The build: brings the cache file up to date with `items` (the target) folder by folder on the
    // caller's thread (the index-build queue). Throws only when the cache cannot be saved or opened.
    void build(const std::vector<std::filesystem::path>& items, bool alwaysMirror, ContentIndexMode indexMode);
    // Whether nobody holds the cache open, waiting up to `timeout` seconds.
    bool waitUntilClosed(double timeout);
    // Folders a build never enters.
    static bool badLocations(const std::filesystem::path& folder);

    // Item maintenance during a build (the cache open).
    std::optional<ContentIndexFSItem> insert(const std::filesystem::path& folder);
    void removeExtraFiles(const std::vector<std::filesystem::path>& localItems, std::uint32_t directory);
    void removeFSItem(std::uint32_t withID);
    // Purges and compacts the storage; a failure goes to the error alert.
    void purge();
    // Whether a file's modification date differs from the stored one, in whole seconds.
    static bool hasChanged(const ContentIndexFSItem& item, const std::filesystem::path& onDisk);
    // Seconds since 2001 rounded down; absent or outside 32 bits gives 0.
    static std::int32_t dateToInt32(std::optional<double> secondsSince2001);
    bool isFileStillActive(const std::optional<std::filesystem::path>& file) const;

    // Builds are requested here: at most one queued or running per cache; returns at once.
    void refresh(bool userInitiated);
    // Before a search: requests a build when the cache is due under its policy.
    bool scheduleRefreshIfNeeded();
    Preferences::CachingUpdatesTag updateTiming() const;
    // A legacy names-only cache without a shared copy is rebuilt in the current format.
    bool upgradeStorageEngineIfEligible();
    // Every build of every cache runs here, one after another, at background priority.
    static SerialQueue& indexBuildQueue();

    // Mirrors a shared cache that no build holds.
    void syncBeforeSearch();

    // The cache as location lists see it (it keeps the cache alive), and its line in the location menu.
    std::shared_ptr<const CacheVC_IndexInterface> locationView() const;
    // The views of the caches, in their order (the location menu's and the searches' list).
    static std::vector<std::shared_ptr<const CacheVC_IndexInterface>>
    locationViews(const std::vector<std::shared_ptr<ContentIndex>>& indexes);
    std::string displayCacheInfoForLocationMenu() const;
    // The caches a search of `location` reads: its offline targets' caches, then every registered
    // cache whose target lies in one of its folders or disks.
    static std::vector<std::shared_ptr<ContentIndex>>
    cachesForLocation(const std::optional<SearchLocation>& location,
                      const std::vector<std::shared_ptr<ContentIndex>>& registered);

    // For the cache search.
    bool isBusy() const { return state() != ContentIndexLMDBState::none; }
    bool diskContentIndex() const { return hasTextContent(); }
    std::optional<ContentIndexFSItem> loadFSItem(std::uint32_t id);
    std::vector<std::pair<ContentIndexFSItem, std::int64_t>>
    searchContent(const std::vector<std::string>& forWords, const std::vector<std::string>& excludingWords,
                  bool wholeWords, bool allWords);

    // Target access: the target's bookmark is resolved once per object; the user can choose a
    // missing target again (`prompts` shows the panel and the alert).
    enum class UIResult { ok = 0, cancel = 1 };
    void resolveTargetBookmarkForSandbox(bool userInitiated);
    // Throws ContentIndexError when no bookmark can be made for the chosen folder.
    UIResult userPickTarget(ContentIndexPrompts& prompts);
    // Before an existing cache file is added: asks the user to locate a target that cannot be
    // found. False (the error shown) when no bookmark could be made.
    bool ensureTargetAccess(ContentIndexPrompts& prompts);

    // The shared copy: resolved from its bookmark at most once per generation of volume mounts.
    bool isShared() const { return remoteDBFile.has_value() || remoteDBBookmark.has_value(); }
    void resolveRemoteDBBookmark();
    // The entry shown while the shared copy cannot be reached; none otherwise.
    std::shared_ptr<ActivityItem> remoteUnavailableActivity() const;

    // Mirroring: the newer of the local and the shared file replaces the older, whole.
    enum class MirrorResult { nothingCopied = 0, remoteCopiedToLocal = 1, localCopiedToRemote = 2 };
    static MirrorResult mirror(const ContentIndexServices& services,
                               const std::filesystem::path& betweenLocal,
                               const std::filesystem::path& andRemote, bool alwaysSync);
    void mirrorIfNeeded(bool alwaysSync);
    bool discardLocalAndRestoreSharedCopy(double waitingUpTo);

    // File names: the extension tells the format.
    static std::string fileExtension(bool sqlite) { return sqlite ? "tncachedb" : "tncache"; }
    // The first of base.ext, base-1.ext ... base-99.ext in the URL's folder that does not exist;
    // none when all 100 do.
    static std::optional<std::filesystem::path> availableURL(const std::filesystem::path& beside,
                                                             const std::string& withExtension);
    bool adoptExtensionMatchingFormat();
    // Moves the shared copy to `toRemote` in the current format; true when an upgraded file there
    // was adopted, false when the cache must be built anew. Throws ContentIndexError.
    bool upgradeSharedCache(const std::filesystem::path& toRemote);

    const std::shared_ptr<const ContentIndexServices> services;
    const Uuid id;
    std::string displayName;
    std::filesystem::path localDBFile;
    std::optional<std::filesystem::path> remoteDBFile;
    std::optional<std::filesystem::path> targetURL;
    std::optional<std::vector<std::uint8_t>> targetBookmark;
    std::optional<std::vector<std::uint8_t>> remoteDBBookmark;
    std::atomic<bool> shouldCancel = false;
    Locked<std::optional<std::filesystem::path>> currentXPCFile;
    DocumentInfo documentInfo;
    Preferences::CachingUpdatesTag updatesEvery = Preferences::CachingUpdatesTag::defaultTiming;
    std::atomic<bool> hasBeenUpdated = false; // searches of several threads ask at once
    // Shared by the folder and file progress reports of builds.
    Clock::Uptime lastProgressUpdateTime{};

    friend bool operator==(const ContentIndex& a, const ContentIndex& b) { return a.id == b.id; }

  private:
    void dropListing(std::uint32_t folder);
    void walkFolder(std::vector<std::filesystem::path>& stack, std::optional<dev_t> startVolume,
                    ContentIndexMode indexMode, const std::shared_ptr<ActivityItem>& activity,
                    std::int64_t& numberOfFSItems);
    void pauseWhileTheUserIsBusy(const std::shared_ptr<ActivityItem>& activity);
    void add(const std::vector<std::filesystem::path>& files, std::uint32_t parentID, ContentIndexMode indexMode,
             const std::shared_ptr<ActivityItem>& activity, const std::function<void(float)>& progressHandler,
             std::int64_t& numberOfFSItems);
    void updateActivityItemProgress(const std::shared_ptr<ActivityItem>& activity, const std::filesystem::path& current,
                                    std::int64_t completed);
    bool progressIsDue(double interval);
    bool reserveForBuild();
    void endBuild();
    void runBuildOperation(bool userInitiated);
    void buildTargetBookmark();
    void buildRemoteDBBookmark();
    void resolveRemoteIfLocalFileMissing();
    void showRemoteUnavailableSignal();
    void clearRemoteUnavailableSignal();
    // Copies `from` over `to` with a mirror entry in the Activity window whose stop control cancels
    // the copy; `to` changes only when the copy completed. Failures are logged and shown.
    static bool mirrorCopy(const ContentIndexServices& services, const std::filesystem::path& from,
                           const std::filesystem::path& to);
    // After the shared copy replaced the local file: its information is read again.
    void adoptCopiedInFile();
    static bool shouldUseSQLiteStorage(const std::filesystem::path& local,
                                       const std::optional<std::filesystem::path>& remote);
    static bool fileHasContent(const std::filesystem::path& url);

    // Guards the engine, the legacy store and the open count together.
    struct Opened {
        int count = 0;
    };
    mutable Locked<Opened> openCount_;
    std::shared_ptr<SimpleLMDB> db_;
    std::unique_ptr<ContentIndexStorage> storage_;
    Locked<ContentIndexLMDBState> state_{ContentIndexLMDBState::none};
    std::atomic<bool> haveResolvedTargetBookmark_ = false;
    std::int64_t lastRemoteDBResolveGeneration_ = -1;
    // Shared with the entry's cancel function, which clears it on the main queue.
    std::shared_ptr<Locked<std::shared_ptr<ActivityItem>>> remoteUnavailableActivity_;
    // Recently used listings first.
    Locked<std::vector<std::pair<std::uint32_t, FolderListing>>> folderContentsCache_;
};

} // namespace tarnivo

template <> struct std::hash<tarnivo::ContentIndex> {
    std::size_t operator()(const tarnivo::ContentIndex& index) const noexcept
    {
        return std::hash<tarnivo::Uuid>()(index.id);
    }
};

#pragma once

#include "caches/index/SavedCacheList.h"
#include "core/Locked.h"
#include "core/Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class ContentIndex;
class ContentIndexPrompts;
struct ContentIndexServices;
class DefaultsStore;

// The registry of every content cache of the application: the caches in their saved order, where
// new cache files live, the cache alerts, the saved list and the timed refresh. Changes are made on
// the main thread; other threads read `indexes()`, a snapshot.
class ContentIndexManager {
  public:
    using SavedIndexInfo = tarnivo::SavedIndexInfo;
    using IndexList = std::vector<std::shared_ptr<ContentIndex>>;
    // The registry of the application, created (and the saved list loaded) at first use.
    // One per program: every window, search and build reads the one list of caches the user keeps.
    static ContentIndexManager& shared();
    // Whether Shift is held when the shared registry is created (the UI reads the keyboard); a held
    // Shift empties the saved list for good instead of loading it.
    static void setShiftHeldTest(std::function<bool()> isShiftHeld);
    // The services of the shared registry and its caches, given by the launch before its first use;
    // the registry sets their list and timed-pass hooks.
    static void setSharedServices(std::shared_ptr<ContentIndexServices> services);

    // A registry over `defaults` whose caches use `services` (tests; the shared one uses the standard
    // defaults).
    ContentIndexManager(std::shared_ptr<const ContentIndexServices> services, bool shiftHeld,
                        DefaultsStore& defaults);
    ContentIndexManager(const ContentIndexManager&) = delete;
    ContentIndexManager& operator=(const ContentIndexManager&) = delete;

    // Handed to every cache the registry makes.
    const std::shared_ptr<const ContentIndexServices> services;

    IndexList indexes() const { return indexes_.value(); }
    bool isIndexing() const;
    bool isIndexing(const std::filesystem::path& diskURL) const;
    std::shared_ptr<ContentIndex> cacheWithID(const Uuid& id) const;
    // The folder's entries as the cache holding it remembers them (whole path components).
    std::vector<std::filesystem::path> loadChildrenFromCache(const std::filesystem::path& directory) const;

    // Creates, registers and saves a new cache.
    std::shared_ptr<ContentIndex> newIndex(const std::filesystem::path& targetURL,
                                           const std::filesystem::path& localDBFile,
                                           const std::optional<std::filesystem::path>& remoteDBFile);
    // A shared cache for an existing cache file, copied to a new local file; not registered.
    std::shared_ptr<ContentIndex> openExistingIndexFile(const std::filesystem::path& dbfile);
    // Registers a shared cache for the file in the background, asking for its target when missing.
    void addExistingIndex(const std::filesystem::path& dbfile);
    // Folders and disks become new caches, cache files shared caches; anything else is skipped.
    void userDropped(const std::vector<std::filesystem::path>& targets);
    // Deletes the cache's local file (not its shared copy) and unregisters it.
    void remove(const std::shared_ptr<ContentIndex>& index);
    std::vector<std::shared_ptr<ContentIndex>> cachesNeedingManualSQLiteRebuild() const;

    // The saved list ("SavedIndexInfoV2"); every save announces the change.
    void save();

    // A free local cache file for a target in the application's folder: base, base-1 ... base-98.
    // Throws ContentIndexError (POSIX 17) when all are taken.
    static std::filesystem::path newLocalIndex(const std::filesystem::path& target, bool testingDoNoIncrement,
                                               const std::string& fileExtension);
    // The name of a target's cache: its last component without extension, with " on " and the
    // volume's name when the target lies on another volume; a volume's own name for a root.
    static std::string suggestNiceName(const std::filesystem::path& target);
    // A name (it may hold a volume's label) as one component of a file name: no "/", NUL or control
    // characters, not "." or "..", and short enough for the suffixes added beside it.
    static std::string fileNameComponent(std::string name);
    static std::optional<std::filesystem::path> pickDBLocation(const std::filesystem::path& localDBFileURL);
    // The list or a cache's information changed ("preferencesDidChange").
    static void PostDidChangeNotification();
    static void DidChangeNotification(std::function<void()> handler);

    // The alerts: true and false for the first two buttons, none for Cancel.
    static std::optional<bool> showAlertAskingCustomLocation();
    static std::optional<bool> showAlertAskingWhetherToUpdateOrRecreate();
    // Once after launch: the caches with content still in the legacy format.
    void showLegacyContentCacheAlertIfNeeded();

    // The timed refresh: a 50-second timer on the main queue; at the minute the user set, every cache
    // is refreshed, one after another.
    void startup();
    bool isDoingScheduldedRefresh() const;
    void startScheduldedRefreshIfNeeded();
    // Moves the pass on by at most one cache, later on the main queue; callable from any thread.
    void performNextTimedIndexRefresh();
    // Ends the pass and asks every running or waiting build to stop; does not wait (quitting waits
    // for `isIndexing()` to end).
    void cancelAll();

    // How the registry starts a cache's refresh (its first build, a timed refresh): refresh(false);
    // tests watch it here.
    std::function<void(ContentIndex&)> startRefresh;

  private:
    void load();
    void migrateLegacySavedIndexInfo();
    void importOldestList();
    // One saved record opened; none when it is dropped. Sets `resave` when the list must be written.
    std::shared_ptr<ContentIndex> openSaved(const SavedIndexInfo& record, bool& resave);
    void append(std::shared_ptr<ContentIndex> index);
    void newCacheForFolder(const std::filesystem::path& folder);
    void timerFired();

    DefaultsStore& defaults;
    Locked<IndexList> indexes_;
    // Saved records whose cache could not be opened at launch: saved again as they were.
    std::vector<SavedIndexInfo> failedRecords;
    // Main thread only.
    IndexList timedRefreshIndexes;
    std::shared_ptr<ContentIndex> timedRefreshCurrentIndex;
    bool timerStarted = false;
    // Work posted to the main queue holds this weakly, so it ends with the registry.
    std::shared_ptr<int> lifetime = std::make_shared<int>();
};

} // namespace tarnivo

#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/Locked.h"
#include "network/media/IDToURLCollection.h"
#include "network/media/MediaItems.h"
#include "network/media/URLGroupingMagic.h"
#include "platform/fsevents/FSEventsWatcher.h"

namespace tarnivo {

class OperationQueue;

struct MediaSource {
    std::string id;
    std::filesystem::path url;
};

// The folders the media server offers, their watch, and the catalogue built from their top levels in
// the background: every item, the alphabetical index, the recent items and the series. Also the
// catalogue's three views. Folder changes come from the main thread; everything else may be called
// from the request threads.
class MediaSourcesManager : public FSEventsWatcherProtocol,
                            public std::enable_shared_from_this<MediaSourcesManager> {
  public:
    struct Environment {
        // The standard store when absent.
        DefaultsStore* defaults = nullptr;
        std::shared_ptr<const Clock> clock = Clock::shared();
        // What may know when a file was last opened (the desktop's recent list, its metadata index); the
        // latest date any of them gives counts. None by default. Called on the build's thread.
        std::vector<std::function<std::optional<Clock::Date>(const std::filesystem::path&)>> lastUsedDates;
        double watcherLatency = 5.0;
    };
    struct BuildProgress {
        bool running = false;
        std::size_t foldersListed = 0;
        std::size_t folderCount = 0;
        std::size_t itemsFound = 0;
        std::uint64_t buildsFinished = 0;
    };
    static constexpr std::string_view sourceFoldersKey = "MediaSourcesManager:sourceFolders";
    static constexpr std::string_view indexOtherTitle = "#@!";

    static std::shared_ptr<MediaSourcesManager> make();
    static std::shared_ptr<MediaSourcesManager> make(Environment environment);
    ~MediaSourcesManager() override;

    std::vector<std::filesystem::path> folders() const;
    void add(const std::vector<std::filesystem::path>& urls);
    void remove(const std::vector<std::filesystem::path>& urls);
    void start();
    void stop();
    std::vector<MediaItemCanBeXML> folderItems();
    std::string urlToID(const std::filesystem::path& url) { return idCollection.addURL(url); }
    std::optional<std::filesystem::path> idToURL(const std::string& id) const { return idCollection.lookupURL(id); }
    IDToURLCollection& ids() { return idCollection; }
    // Whether the path, symbolic links resolved, lies inside one of the source folders now chosen.
    bool isWithinSources(const std::filesystem::path& url) const;
    void didFoldersChangedBehindOurBack();
    void didChange() override;
    BuildProgress buildProgress() const;

    // The catalogue views.
    std::vector<MediaItemCanBeXML> defaultRootItems() const;
    std::optional<std::vector<MediaItemCanBeXML>> processDefaultItem(const std::string& id,
                                                                     const MediaServerEnvironment& ev);
    std::vector<std::string> indexFoldersForDisplay() const;
    std::vector<std::filesystem::path> itemsStartingWith(std::size_t folder) const;
    std::vector<MediaItemCanBeXML> recentItems(const MediaServerEnvironment& ev);
    std::vector<MediaItemCanBeXML> groupItems(const MediaServerEnvironment& ev) const;
    std::vector<std::filesystem::path> allItems() const;

    static std::vector<std::string> buildIndex(const std::vector<std::filesystem::path>& items);
    static std::vector<std::filesystem::path> calculateRecentItems(const std::vector<std::filesystem::path>& items,
                                                                   const Environment& environment);
    static Clock::Date newestContentModificationDate(const std::vector<std::filesystem::path>& folders);

  private:
    // An item with the characters its index folders are chosen by.
    struct IndexedItem {
        std::filesystem::path url;
        std::string first;    // the lower-cased name's first character; empty for an empty name
        std::string afterThe; // after a leading "the", trimmed; empty when none
    };
    struct Catalog {
        std::vector<IndexedItem> items;
        std::vector<std::string> indexFolderTitles;
        std::vector<std::filesystem::path> recentItems;
    };
    explicit MediaSourcesManager(Environment environment);
    DefaultsStore& defaults() const;
    void loadPreferences();
    void savePreferences();
    void refresh();
    void buildCatalog();
    void build();
    std::vector<std::filesystem::path> sourceURLs() const;
    static std::vector<std::filesystem::path> itemsIn(const std::vector<IndexedItem>& items, std::size_t folder,
                                                      const std::vector<std::string>& titles);

    const Environment environment;
    Locked<Catalog> catalog;
    Locked<std::vector<Group>> groups;
    std::atomic<bool> grouping{false};
    Locked<BuildProgress> progress;
    Locked<Clock::Date> newestDate{Clock::Date::min()};
    std::atomic<bool> changeCheckPending{false};
    std::shared_ptr<FSEventsWatcher> fsWatcher;
    IDToURLCollection idCollection;
    Locked<std::vector<MediaSource>> mediaSources;
    // One build at a time, in order; the check for unnoticed changes runs here too.
    std::unique_ptr<OperationQueue> buildQueue;
};

} // namespace tarnivo

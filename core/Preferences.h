#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/DefaultsStore.h"
#include "core/Locked.h"

namespace tarnivo::Preferences {

// In-process notification posted after a setting changed; observers re-read what they use.
inline constexpr const char* DidChangeNotification = "preferencesDidChange";

// Key names of the application's defaults.
enum class Keys {
    hasLaunchedBefore,
    moveItemsStartingWithQueryToTop,
    firstIgnoreItemsLoad,
    firstRememberedItemsLoad,
    useFinderKindField,
    dateModifiedIsVisible,
    dateCreatedIsVisible,
    lastAccessIsVisible,
    sizeIsVisible,
    kindIsVisible,
    insideIsVisible,
    tagsIsVisible,
    historyEnabled,
    showAppsFoundAnywhere,
    lastSearchlocationPopupSelectedItemName,
    closeSearchWindowAfterOpening,
    sidebarShouldShowSidebar,
    sidebarShouldShowSavedSearches,
    sidebarShouldShowChanged,
    sidebarShouldShowHistory,
    sidebarShouldShowQuickFolders,
    sidebarShouldShowPopular,
    allowNetworkSearches,
    checkForLocalConnections,
    diskCatalogCaching,
    nettworkDiskCachingOnly,
    updateCachesEvery,
    fileContentCaching,
    fileContentCachingAskToAdd,
    resultsViewStyle,
    iconSizeSlider,
    recentItemsMaxCount,
    historyMaxCount,
    hoverPreviews,
    listTextSize,
    quitAfterLastSearchWindowGone,
    fileContentCachingTimeUpdatesEnabled,
    sidebarShouldShowDownloads,
    showInMenuBar,
    bringToFrontHotKey,
    lastVersion,
    isNewVersion,
    moveFoldersToTop, // not registered: false until the user sets it
    ignoreFolders,    // the ignore list's two arrays of texts, not registered
    ignoreExtensions,
};

// The stored key text of `key`.
std::string_view keyText(Keys key);

// The Boolean and integer under `key` (stored, else registered).
bool boolValue(Keys key, const DefaultsStore& store = DefaultsStore::standard());
std::int64_t integer(Keys key, const DefaultsStore& store = DefaultsStore::standard());

// A Boolean setting kept between reads, for callers that ask once per row or per file: the store is
// read again only after its changeCount() moved. Any thread.
class CachedBool {
  public:
    explicit CachedBool(Keys key) : key(key) {}
    bool value(const DefaultsStore& store) const;

  private:
    struct Kept {
        const DefaultsStore* store = nullptr;
        std::uint64_t changeCount = 0;
        bool value = false;
    };
    const Keys key;
    mutable Locked<Kept> kept;
};

// Cache update interval, stored under "updateCachesEvery" by its raw value.
enum class CachingUpdatesTag : std::int64_t {
    defaultTiming = 0,
    appRestart = 100,
    day = 200,
    twoDays = 300,
    threeDays = 400,
    week = 500,
    fortnight = 600,
    month = 700,
    never = 800,
};
// Exactly the nine raw values make a tag.
std::optional<CachingUpdatesTag> cachingUpdatesTag(std::int64_t rawValue);
// The interval in seconds; absent for the tags that have none.
std::optional<double> seconds(CachingUpdatesTag tag);

enum class ResultsViewStyle : std::int64_t { icons = 0, list = 1, automatically = 2 };

// "resultsViewStyle" as a style; any value other than 0, 1 and 2 reads as automatically.
ResultsViewStyle resultsViewStyle(const DefaultsStore& store = DefaultsStore::standard());

// Launch set-up: registers the defaults (in memory only), updates "lastVersion"/"isNewVersion" from
// the build number `bundleVersion` (the application's build, decimal text) and stores
// "showInMenuBar" and "bringToFrontHotKey" when they have no value yet.
void startup(std::optional<std::string> bundleVersion, DefaultsStore& store = DefaultsStore::standard());

// Posts DidChangeNotification with no object on the default center, synchronously.
void PostDidChangeNotification();

// Calls `handler` on the posting thread at every DidChangeNotification; never removed.
void PreferencesDidChangeNotification(std::function<void()> handler);

} // namespace tarnivo::Preferences

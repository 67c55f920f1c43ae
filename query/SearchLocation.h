#pragma once

#include "query/CacheVC_IndexInterface.h"
#include "query/VolumeModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The volume presets of the location menu.
enum class SearchLocationURLSet { allDisks, macDisks, localDisks, networkDisks, backups, home, external };

// "all", "macdisks", "local", "network", "backups", "home" or "external".
std::string_view locationName(SearchLocationURLSet set);
// The preset for one of those names.
std::optional<SearchLocationURLSet> searchLocationURLSet(std::string_view locationName);
// The preset's volume paths, from the volume model as it is now.
std::vector<std::string> urls(SearchLocationURLSet set, const VolumeModel& model = *VolumeModel::shared());

// A folder or disk to search, or a content cache searched in its place.
class SearchTarget {
  public:
    static SearchTarget url(std::string path);
    // explicitCache: the user chose the cache itself (not added because it covers a folder target).
    static SearchTarget offline(std::shared_ptr<const CacheVC_IndexInterface> cache, bool explicitCache);

    // The path of a url target.
    const std::optional<std::string>& locationURL() const { return url_; }
    const std::shared_ptr<const CacheVC_IndexInterface>& cache() const { return cache_; }
    bool isExplicitCache() const { return cache_ && explicit_; }
    // A folder's or disk's display name, or the cache's.
    std::string locationName() const;

    // Url targets by path, offline targets by cache id; the explicit flag takes no part.
    bool operator==(const SearchTarget& other) const;

  private:
    std::optional<std::string> url_;
    std::shared_ptr<const CacheVC_IndexInterface> cache_;
    bool explicit_ = false;
};

// Where a query searches: an optional preset, its targets and the name under which it is shown,
// remembered and passed on. Immutable; read from any thread.
class SearchLocation {
  public:
    SearchLocation(std::vector<SearchTarget> targets, std::optional<std::string> locationName);
    static SearchLocation fromURLs(const std::vector<std::string>& urls,
                                   std::optional<std::string> locationName);
    // The preset's volumes as they are mounted now.
    static SearchLocation fromPreset(SearchLocationURLSet preset, std::optional<std::string> locationName,
                                     const VolumeModel& model = *VolumeModel::shared());

    const std::optional<SearchLocationURLSet>& locationSet() const { return locationSet_; }
    const std::vector<SearchTarget>& allTargets() const { return allTargets_; }
    const std::string& locationName() const { return locationName_; }

    // The paths of the url targets, in order.
    std::vector<std::string> locationURLs() const;
    bool arePhysicalLocations() const { return !locationURLs().empty(); }
    bool singleMatchFor(std::string_view location) const;
    // The paths to search on disk. On this platform the root volume has no named twin and no separate
    // data volume, so "/" stands for itself.
    std::vector<std::string> disksForLocations() const;
    // The offline targets' caches, then every cache of userCaches whose target lies in a disk to search.
    std::vector<std::shared_ptr<const CacheVC_IndexInterface>>
    cachesForLocations(const std::vector<std::shared_ptr<const CacheVC_IndexInterface>>& userCaches) const;
    bool includesExplicitCache() const;
    // Component-boundary containment ("/home/u" admits "/home/u/x", not "/home/uv/x"); the target "/" admits
    // the paths of the root file system and not those of other mounted volumes.
    // Without a model: the volumes as they are now.
    bool pathIsInLocation(std::string_view path) const;
    bool pathIsInLocation(std::string_view path, const VolumeModel& model) const;

    // Equal when the target lists are equal element by element.
    bool operator==(const SearchLocation& other) const { return allTargets_ == other.allTargets_; }

    // The entry equal to the location, preferring one with the same preset; absent entries never match.
    static std::optional<std::size_t> bestMatchIndex(const SearchLocation& location,
                                                     const std::vector<std::optional<SearchLocation>>& among);

  private:
    // The model is asked only for the volume of a path tested against the target "/".
    bool targetContains(const SearchTarget& target, std::string_view path, const VolumeModel& model) const;

    std::optional<SearchLocationURLSet> locationSet_;
    std::vector<SearchTarget> allTargets_;
    std::string locationName_;
};

// One entry of the location menu, as data; the menu widget is built from it.
struct SearchLocationMenuEntry {
    std::string title;
    std::optional<std::string> keyEquivalent;
    std::string suffix; // shown after the title in grey; may be empty
    SearchLocation location;
    std::string iconPath;   // the path whose icon stands for the entry
    std::string iconSymbol; // else a symbol image
};

// One entry per named disk of the all-disks preset: keys "0" ... "9" on the first ten, " (Caching)" while a
// cache of that very disk waits or builds.
std::vector<SearchLocationMenuEntry>
searchLocationPopupEntries(const std::function<bool(const std::string& diskPath)>& isIndexingDisk,
                           const VolumeModel& model = *VolumeModel::shared());

// One entry per cache, in list order, with " (Queued)", " (Updating)" or its "Cached ..." text, and the
// symbol "externaldrive" for a cache of a whole disk or without a target, else "folder".
std::vector<SearchLocationMenuEntry>
cachedLocationsPopupEntries(const std::vector<std::shared_ptr<const CacheVC_IndexInterface>>& caches,
                            const VolumeModel& model = *VolumeModel::shared());

} // namespace tarnivo

/*
 * Turns a choice of where to search into concrete targets and answers whether a found path belongs
 * to them. A preset is expanded to volume paths through the volume model when a location is made,
 * and each path becomes a url target; a content cache becomes an offline target. Later questions,
 * such as which caches to read or whether a path is inside, work on that stored target list,
 * except that the home preset asks the model again. The two menu builders wrap locations made this
 * way in entries.
 */
#include "query/SearchLocation.h"

#include "platform/fs/PathText.h"

#include <algorithm>
#include <array>

namespace tarnivo {

namespace {

// Both directions of the name lookup read this one table, so a name from locationName leads back
// to its preset. A new preset needs a row here, a larger array size and a case in urls.
constexpr std::array<std::pair<SearchLocationURLSet, std::string_view>, 7> presetNames{{
    {SearchLocationURLSet::allDisks, "all"},
    {SearchLocationURLSet::macDisks, "macdisks"},
    {SearchLocationURLSet::localDisks, "local"},
    {SearchLocationURLSet::networkDisks, "network"},
    {SearchLocationURLSet::backups, "backups"},
    {SearchLocationURLSet::home, "home"},
    {SearchLocationURLSet::external, "external"},
}};

template <typename Pred>
void appendPaths(std::vector<std::string>& out, const std::vector<DiskInfo>& vs, Pred p)
{
    for (const DiskInfo& v : vs)
        if (p(v))
            out.push_back(v.url);
}

} // namespace

std::string_view locationName(SearchLocationURLSet set)
{
    for (const auto& [s, name] : presetNames)
        if (s == set)
            return name;
    return {};
}

std::optional<SearchLocationURLSet> searchLocationURLSet(std::string_view name)
{
    for (const auto& [s, n] : presetNames)
        if (n == name)
            return s;
    return std::nullopt;
}

// Volumes keep the model's order within a group, and the groups follow in the order they are
// appended. With a local backup B, a network share N, and two other local disks X (not isMacFS)
// and M (isMacFS), allDisks gives M, X, N, B.
std::vector<std::string> urls(SearchLocationURLSet set, const VolumeModel& model)
{
    const std::vector<DiskInfo> vs = model.volumes();
    std::vector<std::string> out;
    // A backup volume can be local too; this test keeps it out of macDisks and localDisks.
    const auto local = [](const DiskInfo& v) { return v.isLocal && !v.isBackup; };
    switch (set) {
    case SearchLocationURLSet::allDisks:
        out = urls(SearchLocationURLSet::localDisks, model);
        appendPaths(out, vs, [](const DiskInfo& v) { return !v.isLocal; });
        appendPaths(out, vs, [](const DiskInfo& v) { return v.isBackup; });
        break;
    case SearchLocationURLSet::macDisks:
        appendPaths(out, vs, [&](const DiskInfo& v) { return local(v) && v.isMacFS; });
        break;
    case SearchLocationURLSet::localDisks:
        appendPaths(out, vs, [&](const DiskInfo& v) { return local(v) && v.isMacFS; });
        appendPaths(out, vs, [&](const DiskInfo& v) { return local(v) && !v.isMacFS; });
        break;
    case SearchLocationURLSet::networkDisks:
        appendPaths(out, vs, [](const DiskInfo& v) { return !v.isLocal; });
        break;
    case SearchLocationURLSet::backups:
        appendPaths(out, vs, [](const DiskInfo& v) { return v.isBackup; });
        break;
    case SearchLocationURLSet::home:
        // The path is passed on even when it is empty; pathIsInLocation tests for that itself.
        out.push_back(model.userHomeDirectory());
        break;
    case SearchLocationURLSet::external:
        for (const DiskInfo& v : model.externalDisks())
            out.push_back(v.url);
        break;
    }
    return out;
}

// MARK: SearchTarget

SearchTarget SearchTarget::url(std::string path)
{
    SearchTarget t;
    t.url_ = std::move(path);
    return t;
}

SearchTarget SearchTarget::offline(std::shared_ptr<const CacheVC_IndexInterface> cache, bool explicitCache)
{
    SearchTarget t;
    t.cache_ = std::move(cache);
    t.explicit_ = explicitCache;
    return t;
}

std::string SearchTarget::locationName() const
{
    if (url_)
        return lastPathComponent(*url_);
    return cache_ ? cache_->displayName() : std::string();
}

bool SearchTarget::operator==(const SearchTarget& other) const
{
    // A url target never equals an offline one, because one of the two optionals is then empty.
    if (url_ || other.url_)
        return url_ == other.url_;
    // Two targets without a cache are equal; the test also keeps id() from being called through a
    // null pointer.
    if (!cache_ || !other.cache_)
        return cache_ == other.cache_;
    return cache_->id() == other.cache_->id();
}

// MARK: SearchLocation

SearchLocation::SearchLocation(std::vector<SearchTarget> targets, std::optional<std::string> name)
    : allTargets_(std::move(targets))
{
    // A given name wins even if it is empty. Without one the first target names the location, and
    // with no targets the name stays empty.
    if (name)
        locationName_ = std::move(*name);
    else if (!allTargets_.empty())
        locationName_ = allTargets_.front().locationName();
}

SearchLocation SearchLocation::fromURLs(const std::vector<std::string>& paths,
                                        std::optional<std::string> name)
{
    std::vector<SearchTarget> targets;
    for (const std::string& p : paths)
        targets.push_back(SearchTarget::url(p));
    return SearchLocation(std::move(targets), std::move(name));
}

SearchLocation SearchLocation::fromPreset(SearchLocationURLSet preset, std::optional<std::string> name,
                                          const VolumeModel& model)
{
    // The qualified call is needed: inside the class the plain name finds the member
    // locationName(), which takes no preset.
    SearchLocation location =
        fromURLs(urls(preset, model), name ? name : std::string(tarnivo::locationName(preset)));
    // Set after construction, as the constructor takes only targets and a name. pathIsInLocation
    // and bestMatchIndex read it, while == ignores it.
    location.locationSet_ = preset;
    return location;
}

std::vector<std::string> SearchLocation::locationURLs() const
{
    std::vector<std::string> out;
    for (const SearchTarget& t : allTargets_)
        if (t.locationURL())
            out.push_back(*t.locationURL());
    return out;
}

bool SearchLocation::singleMatchFor(std::string_view location) const
{
    const std::vector<std::string> u = locationURLs();
    // Only the first url target is compared; offline targets ahead of it do not count.
    return !u.empty() && u.front() == location;
}

std::vector<std::string> SearchLocation::disksForLocations() const
{
    return locationURLs();
}

std::vector<std::shared_ptr<const CacheVC_IndexInterface>> SearchLocation::cachesForLocations(
    const std::vector<std::shared_ptr<const CacheVC_IndexInterface>>& userCaches) const
{
    std::vector<std::shared_ptr<const CacheVC_IndexInterface>> out;
    for (const SearchTarget& t : allTargets_)
        if (t.cache())
            out.push_back(t.cache());
    const std::vector<std::string> disks = disksForLocations();
    for (const auto& cache : userCaches) {
        // A null entry and a cache without a target path both end up empty here and are skipped.
        const std::optional<std::string> target = cache ? cache->targetPath() : std::nullopt;
        if (!target)
            continue;
        // The disk is the container and the cache's target the content: searching "/data" brings
        // in a cache of "/data/photos", but searching "/data/photos" does not bring in a cache of
        // "/data".
        if (std::any_of(disks.begin(), disks.end(),
                        [&](const std::string& d) { return pathIsInside(d, *target); }))
            out.push_back(cache);
    }
    return out;
}

bool SearchLocation::includesExplicitCache() const
{
    return std::any_of(allTargets_.begin(), allTargets_.end(),
                       [](const SearchTarget& t) { return t.isExplicitCache(); });
}

bool SearchLocation::targetContains(const SearchTarget& target, std::string_view path,
                                    const VolumeModel& model) const
{
    if (target.cache())
        return target.cache()->pathIsInLocation(path);
    if (!target.locationURL())
        return false;
    const std::string& folder = *target.locationURL();
    // Other mounted volumes also have paths that begin with "/", so the path's volume root must be
    // "/" itself: with a disk mounted at "/mnt/usb", "/mnt/usb/a" is refused. Empty and relative
    // paths are turned away before the model is asked.
    if (folder == "/")
        return !path.empty() && path.front() == '/' && model.volumeRootOfPath(path) == "/";
    return pathIsInside(folder, path);
}

bool SearchLocation::pathIsInLocation(std::string_view path) const
{
    return pathIsInLocation(path, *VolumeModel::shared());
}

bool SearchLocation::pathIsInLocation(std::string_view path, const VolumeModel& model) const
{
    // Uses the home directory as the model reports it now, not the path stored when the preset was
    // expanded. An empty home admits nothing.
    if (locationSet_ == SearchLocationURLSet::home) {
        const std::string home = model.userHomeDirectory();
        return !home.empty() && pathIsInside(home, path);
    }
    std::vector<const SearchTarget*> relevant;
    // Caches that were not chosen explicitly are left out while there is a folder or a chosen
    // cache to decide. Otherwise a cache of "/data" beside the folder "/data/a" could let
    // "/data/b/x" through.
    for (const SearchTarget& t : allTargets_)
        if (t.locationURL() || t.isExplicitCache())
            relevant.push_back(&t);
    // Only caches that were not chosen explicitly can be left, so they decide after all. With no
    // targets, any_of is false and no path is inside.
    if (relevant.empty())
        return std::any_of(allTargets_.begin(), allTargets_.end(),
                           [&](const SearchTarget& t) { return targetContains(t, path, model); });
    return std::any_of(relevant.begin(), relevant.end(),
                       [&](const SearchTarget* t) { return targetContains(*t, path, model); });
}

std::optional<std::size_t>
SearchLocation::bestMatchIndex(const SearchLocation& location,
                               const std::vector<std::optional<SearchLocation>>& among)
{
    // Different presets can expand to equal target lists: when every volume is a local isMacFS
    // disk and no backup, macDisks, localDisks and allDisks give the same paths. An entry with the
    // same preset therefore returns at once, and the first merely equal one is kept as the
    // fallback.
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < among.size(); ++i) {
        if (!among[i] || !(*among[i] == location))
            continue;
        if (among[i]->locationSet() == location.locationSet())
            return i;
        if (!first)
            first = i;
    }
    return first;
}

// MARK: Menu entries

std::vector<SearchLocationMenuEntry>
searchLocationPopupEntries(const std::function<bool(const std::string& diskPath)>& isIndexingDisk,
                           const VolumeModel& model)
{
    const std::vector<DiskInfo> volumes = model.volumes();
    std::vector<SearchLocationMenuEntry> entries;
    int keyCounter = 0;
    // locationURLs() returns its vector by value, which the loop keeps alive; a reference into the
    // temporary SearchLocation would dangle.
    for (const std::string& disk :
         SearchLocation::fromPreset(SearchLocationURLSet::allDisks, std::nullopt, model).locationURLs()) {
        // fromPreset reads the model's volumes separately from the copy above, so a listed disk
        // may be absent from it. Such a disk has no name and gets no entry.
        const auto info =
            std::find_if(volumes.begin(), volumes.end(), [&](const DiskInfo& v) { return v.url == disk; });
        const std::optional<std::string> name =
            info == volumes.end() ? std::nullopt : model.localizedName(*info);
        if (!name)
            continue;
        std::optional<std::string> key;
        // Counted after the skip above, so unnamed disks use up no key. Of twelve named disks, the
        // first ten get "0" to "9" and the last two none.
        if (keyCounter < 10)
            key = std::to_string(keyCounter++);
        // isIndexingDisk may be an empty function, and calling that would throw, hence the test
        // before the call.
        entries.push_back(
            SearchLocationMenuEntry{*name, key, isIndexingDisk && isIndexingDisk(disk) ? " (Caching)" : "",
                                    SearchLocation::fromURLs({disk}, lastPathComponent(disk)), disk});
    }
    return entries;
}

std::vector<SearchLocationMenuEntry>
cachedLocationsPopupEntries(const std::vector<std::shared_ptr<const CacheVC_IndexInterface>>& caches,
                            const VolumeModel& model)
{
    std::vector<SearchLocationMenuEntry> entries;
    for (const auto& cache : caches) {
        if (!cache)
            continue;
        std::string suffix;
        switch (cache->buildState()) {
        case CacheVC_IndexInterface::BuildState::waitingToBuild:
            suffix = " (Queued)";
            break;
        case CacheVC_IndexInterface::BuildState::building:
            suffix = " (Updating)";
            break;
        case CacheVC_IndexInterface::BuildState::none:
            suffix = " (" + cache->displayCacheInfoForLocationMenu() + ")";
            break;
        }
        const std::string name = cache->displayName();
        const auto target = cache->targetPath();
        // "/mnt/usb" is a whole disk when it is its own volume root; "/mnt/usb/docs" on the same
        // disk gets the folder symbol. The test for a missing target must come before *target is
        // read.
        const bool wholeDisk = !target || model.volumeRootOfPath(*target) == *target;
        // The target is marked explicit, so includesExplicitCache() holds for the location and
        // pathIsInLocation counts the cache among the targets that decide.
        entries.push_back(SearchLocationMenuEntry{.title = name,
                                                  .suffix = suffix,
                                                  .location = SearchLocation({SearchTarget::offline(cache, true)}, name),
                                                  .iconSymbol = wholeDisk ? "externaldrive" : "folder"});
    }
    return entries;
}

} // namespace tarnivo

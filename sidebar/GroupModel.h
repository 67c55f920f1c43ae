#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/DefaultsStore.h"
#include "core/Uuid.h"
#include "query/CacheVC_IndexInterface.h"
#include "query/SearchLocation.h"

namespace tarnivo {

using RegisteredCaches = std::vector<std::shared_ptr<const CacheVC_IndexInterface>>;

// One folder or disk of a group, with the key of the volume that held it when it was added.
struct URLID {
    Uuid id;
    std::string url;                    // its file URL text
    std::optional<std::string> diskKey; // absent when the volume could not be determined

    // A fresh entry for a folder; the disk key is read now.
    static URLID forPath(const std::string& path);
    std::string path() const;
    bool operator==(const URLID&) const = default;
};

// A row of a group's contents table: a folder or disk of the group, or a cache it names.
struct GroupDisplayItem {
    std::optional<URLID> entry;                          // a folder row
    std::shared_ptr<const CacheVC_IndexInterface> cache; // else a cache row

    Uuid id() const { return entry ? entry->id : cache->id(); }
    bool isCache() const { return !entry; }
    // The path without a leading "/Volumes/", or the cache's name.
    std::string displayPath() const;
    // Whether the row shows the drive symbol: a cache, or a folder that does not exist now.
    bool showsDriveSymbol() const;
};

// A named set of folders, disks and content caches, searched as one location. Main thread only; the
// store saves it (a group never saves itself).
class GroupModel {
  public:
    explicit GroupModel(std::string name);

    Uuid id;
    std::string name;
    std::vector<URLID> urls;
    std::optional<std::vector<Uuid>> cacheIDs; // absent until the first cache is added

    std::vector<std::string> fileUrls() const;
    // Named caches first (explicit), then the caches that cover an entry, then the entries that exist now.
    std::vector<SearchTarget> searchTargets(const RegisteredCaches& caches) const;
    std::vector<GroupDisplayItem> displayItems(const RegisteredCaches& caches) const;

    // Appends the folders not yet in the group; gives the new entries' ids.
    std::set<Uuid> add(const std::vector<std::string>& paths);
    void addCaches(const std::vector<Uuid>& ids);
    // Removes the entries and cache ids in the set.
    void remove(const std::set<Uuid>& ids);

    DefaultsValue json() const;
    // None when a required key is missing or of another type, or an id or URL does not parse.
    static std::optional<GroupModel> fromJSON(const DefaultsValue& object);
};

// The registered caches whose target lies on the path's disk and is a prefix of the path's text.
RegisteredCaches cachesForItem(const RegisteredCaches& caches, const std::string& path);

} // namespace tarnivo

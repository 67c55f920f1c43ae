/*
 * Holds one group, a list of file locations and optional ids of offline caches, and turns it into
 * search targets, display rows and JSON. Locations are kept as URL text and their paths derived on
 * demand. Cache ids are looked up in the registered caches passed to each call, so an id without a
 * registered cache stays in the group but gives no row or target. Reading JSON is all or nothing:
 * one malformed entry or cache id rejects the whole group.
 */
#include "sidebar/GroupModel.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/LogFunc.h"
#include "platform/fs/FSUtilities.h"
#include "sidebar/URLText.h"

namespace tarnivo {

namespace {

// Looks at the item itself without following a final symbolic link, so a link whose target is gone
// still counts as existing.
bool existsNow(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::string upperUuid(const Uuid& id)
{
    auto text = id.toString();
    // std::toupper is undefined for negative values, hence the unsigned char parameter.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The pointer leads into `object`: it holds only while that value lives unchanged.
const DefaultsValue* member(const DefaultsValue& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> textMember(const DefaultsValue& object, const char* key)
{
    auto* value = member(object, key);
    return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::optional<Uuid> uuidMember(const DefaultsValue& object, const char* key)
{
    auto text = textMember(object, key);
    return text ? Uuid::fromString(*text) : std::nullopt;
}

std::optional<URLID> entryFromJSON(const DefaultsValue& object)
{
    if (!object.is_object())
        return std::nullopt;
    auto id = uuidMember(object, "id");
    auto url = textMember(object, "url");
    if (!id || !url || !isValidURL(*url))
        return std::nullopt;
    std::optional<std::string> diskKey;
    // Tested by hand because textMember makes a wrong type look like a missing key. A missing
    // "diskKey" is fine here, whereas a number in its place rejects the entry.
    if (auto* key = member(object, "diskKey")) {
        if (!key->is_string())
            return std::nullopt;
        diskKey = key->get<std::string>();
    }
    return URLID{*id, *url, std::move(diskKey)};
}

} // namespace

URLID URLID::forPath(const std::string& path)
{
    std::error_code error;
    const bool isFolder = std::filesystem::is_directory(path, error);
    std::optional<std::string> diskKey;
    // A path that is not there, such as one on a drive that is not mounted, becomes an entry
    // without a disk key.
    if (existsNow(path))
        diskKey = FSUtilities::keyForDisk(path);
    return URLID{Uuid::random(), fileURLText(path, isFolder), std::move(diskKey)};
}

std::string URLID::path() const
{
    auto path = urlPath(url);
    // Lets "/home/u/" and "/home/u" give the same path, which add() relies on to find duplicates.
    // The size check keeps the root "/" from becoming empty.
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

std::string GroupDisplayItem::displayPath() const
{
    // A row without an entry must have its cache set, as displayItems builds it.
    if (!entry)
        return cache->displayName();
    auto path = entry->path();
    constexpr std::string_view volumes = "/Volumes/";
    // "/Volumes/Backup/docs" is shown as "Backup/docs"; other paths stay whole.
    return path.starts_with(volumes) ? path.substr(volumes.size()) : path;
}

bool GroupDisplayItem::showsDriveSymbol() const
{
    // True for a cache row and for a location that is missing at the moment. The disk is asked on
    // each call, so the answer can change while the group does not.
    return !entry || !existsNow(entry->path());
}

GroupModel::GroupModel(std::string name) : id(Uuid::random()), name(std::move(name)) {}

std::vector<std::string> GroupModel::fileUrls() const
{
    std::vector<std::string> result;
    for (const auto& entry : urls)
        result.push_back(entry.url);
    return result;
}

RegisteredCaches cachesForItem(const RegisteredCaches& caches, const std::string& path)
{
    RegisteredCaches result;
    std::optional<std::string> pathKey;
    for (const auto& cache : caches) {
        auto target = cache->targetPath();
        if (!target || !path.starts_with(*target))
            continue;
        // Worked out at most once, and only when some cache's target is a prefix of the path.
        if (!pathKey)
            pathKey = FSUtilities::keyForDisk(path);
        // A matching prefix is not enough, since another disk can be mounted below the target.
        // With the target "/mnt" and the path "/mnt/usb/a", the cache is left out if the two disk
        // keys differ.
        if (FSUtilities::diskKeysAreEqual(FSUtilities::keyForDisk(*target), *pathKey))
            result.push_back(cache);
    }
    return result;
}

// The order is: caches named by id, caches that merely cover an entry, then folders. Take the
// entries "/a", which exists, and "/b", which does not, both covered by cache A, and cacheIDs
// holding B. The result is B with true, A once with false, and "/a"; "/b" is reached only through
// A.
std::vector<SearchTarget> GroupModel::searchTargets(const RegisteredCaches& caches) const
{
    std::vector<SearchTarget> folders;
    RegisteredCaches covering;
    for (const auto& entry : urls) {
        auto path = entry.path();
        if (existsNow(path))
            folders.push_back(SearchTarget::url(path));
        for (auto& cache : cachesForItem(caches, path))
            if (std::ranges::find(covering, cache) == covering.end())
                covering.push_back(std::move(cache));
    }
    RegisteredCaches named;
    for (const auto& cacheID : cacheIDs.value_or(std::vector<Uuid>{})) {
        // Keeps the order of cacheIDs. addCaches does not filter repeats, so an id listed twice is
        // reduced to one target here.
        auto found = std::ranges::find_if(caches, [&](const auto& cache) { return cache->id() == cacheID; });
        if (found != caches.end() && std::ranges::find(named, *found) == named.end())
            named.push_back(*found);
    }
    std::vector<SearchTarget> targets;
    for (const auto& cache : named)
        targets.push_back(SearchTarget::offline(cache, true));
    // A cache that is both named and covering has already been added with true and must not come a
    // second time with false.
    for (const auto& cache : covering)
        if (std::ranges::find(named, cache) == named.end())
            targets.push_back(SearchTarget::offline(cache, false));
    std::ranges::move(folders, std::back_inserter(targets));

    std::ostringstream log;
    for (const auto& target : targets)
        log << (target.cache() ? "cache " + target.cache()->displayName() : *target.locationURL()) << "; ";
    LogFunc(log.str());
    return targets;
}

std::vector<GroupDisplayItem> GroupModel::displayItems(const RegisteredCaches& caches) const
{
    std::vector<GroupDisplayItem> items;
    for (const auto& entry : urls)
        items.push_back(GroupDisplayItem{entry, nullptr});
    for (const auto& cacheID : cacheIDs.value_or(std::vector<Uuid>{})) {
        auto found = std::ranges::find_if(caches, [&](const auto& cache) { return cache->id() == cacheID; });
        if (found != caches.end())
            items.push_back(GroupDisplayItem{std::nullopt, *found});
    }
    return items;
}

std::set<Uuid> GroupModel::add(const std::vector<std::string>& paths)
{
    std::set<Uuid> added;
    for (const auto& path : paths) {
        auto entry = URLID::forPath(path);
        // Compared by path, because forPath gives every entry a fresh random id. `urls` grows
        // during the loop, so a path repeated within `paths` is also added once, and only new
        // entries' ids are returned.
        if (std::ranges::any_of(urls, [&](const URLID& existing) { return existing.path() == entry.path(); }))
            continue;
        added.insert(entry.id);
        urls.push_back(std::move(entry));
    }
    return added;
}

void GroupModel::addCaches(const std::vector<Uuid>& ids)
{
    // An unset list and an empty one differ: json() writes "cacheIDs" only for a set list. Calling
    // this with no ids therefore still adds an empty array to the JSON.
    if (!cacheIDs)
        cacheIDs.emplace();
    cacheIDs->insert(cacheIDs->end(), ids.begin(), ids.end());
}

// One set may mix entry ids and cache ids; both lists are searched for each. A list of caches that
// becomes empty stays set.
void GroupModel::remove(const std::set<Uuid>& ids)
{
    std::erase_if(urls, [&](const URLID& entry) { return ids.contains(entry.id); });
    if (cacheIDs)
        std::erase_if(*cacheIDs, [&](const Uuid& cacheID) { return ids.contains(cacheID); });
}

DefaultsValue GroupModel::json() const
{
    DefaultsValue entries = DefaultsValue::array();
    for (const auto& entry : urls) {
        DefaultsValue object = {{"id", upperUuid(entry.id)}, {"url", entry.url}};
        if (entry.diskKey)
            object["diskKey"] = *entry.diskKey;
        entries.push_back(std::move(object));
    }
    DefaultsValue group = {{"id", upperUuid(id)}, {"name", name}, {"urls", std::move(entries)}};
    if (cacheIDs) {
        DefaultsValue ids = DefaultsValue::array();
        for (const auto& cacheID : *cacheIDs)
            ids.push_back(upperUuid(cacheID));
        group["cacheIDs"] = std::move(ids);
    }
    return group;
}

std::optional<GroupModel> GroupModel::fromJSON(const DefaultsValue& object)
{
    if (!object.is_object())
        return std::nullopt;
    auto id = uuidMember(object, "id");
    auto name = textMember(object, "name");
    auto* entries = member(object, "urls");
    if (!id || !name || !entries || !entries->is_array())
        return std::nullopt;
    GroupModel group(*name);
    // The constructor has drawn a random id; the stored one replaces it, so the group keeps its
    // identity across saving and loading.
    group.id = *id;
    for (const auto& element : *entries) {
        auto entry = entryFromJSON(element);
        if (!entry)
            return std::nullopt;
        group.urls.push_back(std::move(*entry));
    }
    if (auto* ids = member(object, "cacheIDs")) {
        if (!ids->is_array())
            return std::nullopt;
        // Set before the loop, so that an empty array is read back as an empty list and not as an
        // unset one.
        group.cacheIDs.emplace();
        for (const auto& element : *ids) {
            auto cacheID = element.is_string() ? Uuid::fromString(element.get<std::string>()) : std::nullopt;
            if (!cacheID)
                return std::nullopt;
            group.cacheIDs->push_back(*cacheID);
        }
    }
    return group;
}

} // namespace tarnivo

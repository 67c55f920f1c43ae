/*
 * Keeps favourite folders as pairs of name and path in the defaults store. An object loads the
 * pairs when constructed and works on its own copy; save() writes the whole copy back and then
 * posts DidChange. Built from a const store, it can be read and edited in memory but saves
 * nothing. The positions that changeDisplayItem and deleteDisplayItem take are those of
 * displayItems(). startup() adds the desktop and downloads folders through the same add() as other
 * favourites.
 */
#include "query/FavoriteFolders.h"

#include "core/AppFolders.h"
#include "core/LogFunc.h"
#include "core/NotificationCenter.h"
#include "core/StringUtils.h"
#include "platform/fs/PathText.h"
#include "query/TextSupport.h"

#include <algorithm>

namespace tarnivo {

namespace {

// Entries whose value is not a string are skipped, and the next save() drops them from the store,
// since it writes back only what the object holds.
std::map<std::string, std::string> loadPairs(const DefaultsStore& store)
{
    std::map<std::string, std::string> pairs;
    auto stored = store.dictionary(FavoriteFolders::defaultsKey);
    if (!stored)
        return pairs;
    for (const auto& [name, path] : stored->items())
        if (path.is_string())
            pairs.emplace(name, path.get<std::string>());
    return pairs;
}

// A folder as a favourite stores it: with one trailing "/".
std::string favouritePath(const std::string& folder)
{
    return std::string(withoutTrailingSlashes(folder)) + "/";
}

} // namespace

FavoriteFolders::FavoriteFolders(DefaultsStore& store)
    : keyFolderPairs(loadPairs(store)), store(store), writable(&store)
{
}

FavoriteFolders::FavoriteFolders(const DefaultsStore& store) : keyFolderPairs(loadPairs(store)), store(store)
{
}

void FavoriteFolders::save()
{
    if (!writable)
        return;
    // Stored before posting, so an observer that loads the pairs again sees the new ones.
    writable->set(defaultsKey, DefaultsValue(keyFolderPairs));
    NotificationCenter::defaultCenter().post(DidChange);
}

// Follows the map's order, not that of displayItems(), so a position here is no display index.
std::vector<std::string> FavoriteFolders::paths() const
{
    std::vector<std::string> result;
    for (const auto& [name, path] : keyFolderPairs)
        result.push_back(path);
    return result;
}

std::vector<std::string> FavoriteFolders::folderNames() const
{
    std::vector<std::string> result;
    for (const auto& [name, path] : keyFolderPairs)
        result.push_back(name);
    return result;
}

std::vector<std::pair<std::string, std::string>> FavoriteFolders::displayItems() const
{
    std::vector<std::pair<std::string, std::string>> items(keyFolderPairs.begin(), keyFolderPairs.end());
    // Code-point order of the composed text: UTF-8 byte order is code-point order.
    std::vector<std::pair<std::string, std::size_t>> keys;
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(nfc(items[i].second), i);
    // The composed text serves for sorting only; the path is returned as stored. Favourites with
    // equal paths keep the map's order.
    std::ranges::stable_sort(keys, {}, &std::pair<std::string, std::size_t>::first);
    std::vector<std::pair<std::string, std::string>> sorted;
    for (const auto& [key, index] : keys)
        sorted.push_back(items[index]);
    return sorted;
}

// The old name is erased first, so a rename leaves no second entry. Display order follows the
// path, so the item may have another index afterwards.
void FavoriteFolders::changeDisplayItem(std::size_t atIndex, const std::string& newName,
                                        const std::string& newPath, bool save)
{
    auto items = displayItems();
    if (atIndex >= items.size())
        return;
    keyFolderPairs.erase(items[atIndex].first);
    keyFolderPairs[newName] = newPath;
    if (save)
        this->save();
}

void FavoriteFolders::deleteDisplayItem(std::size_t index)
{
    auto items = displayItems();
    if (index >= items.size())
        return;
    keyFolderPairs.erase(items[index].first);
    save();
}

// Changes the pairs in memory; the store keeps the name until save().
void FavoriteFolders::deleteName(const std::string& name)
{
    keyFolderPairs.erase(name);
}

// The name is the first word of the folder's name in lower case: "/home/me/My Files" gives "my",
// then "my-1" and "my-2" when those before are taken.
std::string FavoriteFolders::add(const std::string& path)
{
    std::string component = lastPathComponent(path);
    std::string candidate = lowercased(component.substr(0, component.find(' ')));
    int counter = 0;
    while (keyFolderPairs.contains(candidate)) {
        // Cuts the previous suffix, so numbers do not pile up as "my-1-2". A dash in the folder's
        // own name is cut as well: a taken "a-b" becomes "a-1".
        candidate = candidate.substr(0, candidate.find('-'));
        candidate += "-" + std::to_string(++counter);
    }
    keyFolderPairs[candidate] = path;
    save();
    return candidate;
}

std::optional<std::string> FavoriteFolders::downloadsName() const
{
    std::string wanted = store.string(downloadsNameKey).value_or("downloads");
    // The recorded name counts only while a favourite still has it; after a rename or deletion the
    // paths are searched in display order.
    if (keyFolderPairs.contains(wanted))
        return wanted;
    for (const auto& [name, path] : displayItems())
        if (path.find("downloads") != std::string::npos)
            return name;
    return std::nullopt;
}

void FavoriteFolders::addFavourite(const std::string& url, DefaultsStore& store)
{
    FavoriteFolders(store).add(url);
}

std::optional<std::string> FavoriteFolders::desktopFolder()
{
    auto folder = AppFolders::userDirectory("DESKTOP", "Desktop");
    return folder ? std::optional(folder->string()) : std::nullopt;
}

std::optional<std::string> FavoriteFolders::downloadsFolder()
{
    auto folder = AppFolders::userDirectory("DOWNLOAD", "Downloads");
    return folder ? std::optional(folder->string()) : std::nullopt;
}

void FavoriteFolders::ensureDownloadsExists(DefaultsStore& store, std::optional<std::string> folder)
{
    FavoriteFolders favorites(store);
    if (favorites.downloadsName() || !folder)
        return;
    // Found by its favourite's name, whatever the folder is called.
    store.set(downloadsNameKey, favorites.add(favouritePath(*folder)));
}

void FavoriteFolders::startup(DefaultsStore& store, std::optional<std::string> desktop,
                              std::optional<std::string> downloads)
{
    LogFunc("");
    // The flag limits the desktop to the first start, so it does not return once deleted. It is
    // set even when no desktop folder is given.
    if (!store.boolValue(firstLoadKey)) {
        store.set(firstLoadKey, true);
        if (desktop)
            FavoriteFolders(store).add(favouritePath(*desktop));
    }
    // Runs on every start, unlike the desktop step, and loads the pairs anew, so a desktop just
    // added is kept when it saves.
    ensureDownloadsExists(store, std::move(downloads));
}

} // namespace tarnivo

#pragma once

#include "core/DefaultsStore.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnivo {

// The user's favourite (remembered) folders: short display names, each a word of the query language that
// stands for its folder. There is no shared instance: every use makes an object, which reads the defaults
// when made, changes its own copy and writes the whole dictionary back. Main thread, or the thread that
// parses a query (which only reads).
class FavoriteFolders {
  public:
    static constexpr std::string_view defaultsKey = "RememberedFolders";
    static constexpr std::string_view downloadsNameKey = "RememberedFoldersDownloadsFolderName";
    static constexpr std::string_view firstLoadKey = "firstRememberedItemsLoad";
    static constexpr const char* DidChange = "FavoriteFolders.DidChange";
    // The title of the favourites' sidebar section.
    static constexpr const char* displayName = "Favorites";

    // Loads the dictionary stored under "RememberedFolders". A value that is not a dictionary reads as
    // no favourites; an entry whose folder is not text is skipped, so the others survive the next save.
    explicit FavoriteFolders(DefaultsStore& store = DefaultsStore::standard());
    // A copy for reading only: save() writes nothing.
    explicit FavoriteFolders(const DefaultsStore& store);

    // Display name -> folder path, exactly as added (often with a trailing "/").
    std::map<std::string, std::string> keyFolderPairs;

    // Writes `keyFolderPairs` whole and posts DidChange with no object.
    void save();

    std::vector<std::string> paths() const;
    std::vector<std::string> folderNames() const;
    // The pairs ordered by path (code-point order of the composed text), stable; every index below
    // counts in this order.
    std::vector<std::pair<std::string, std::string>> displayItems() const;

    // Stores `newPath` under `newName` in place of the pair at `index` (a pair already named `newName`
    // is replaced). An index out of range changes nothing.
    void changeDisplayItem(std::size_t atIndex, const std::string& newName, const std::string& newPath,
                           bool save);
    // Removes the pair at `index` and saves; an index out of range changes nothing.
    void deleteDisplayItem(std::size_t index);
    // Removes the pair named `name`; the caller saves.
    void deleteName(const std::string& name);
    // Adds the folder under a new name made from its last component ("my" of "/w/My Projects",
    // "desktop-1" when "desktop" is taken) and saves. Answers the name.
    std::string add(const std::string& path);

    // The favourite that stands for the Downloads folder: the one named by
    // "RememberedFoldersDownloadsFolderName" (else "downloads"), else the first in display order whose
    // path contains "downloads"; none without either.
    std::optional<std::string> downloadsName() const;

    // Adds the folder as a favourite. (Access to a folder needs no grant here.)
    static void addFavourite(const std::string& url, DefaultsStore& store = DefaultsStore::standard());
    // The desktop's own Desktop and Downloads folders (its XDG user folders); none without a home.
    static std::optional<std::string> desktopFolder();
    static std::optional<std::string> downloadsFolder();
    // Adds the Downloads folder when no favourite stands for one, and names its favourite in
    // "RememberedFoldersDownloadsFolderName".
    static void ensureDownloadsExists(DefaultsStore& store = DefaultsStore::standard(),
                                      std::optional<std::string> folder = downloadsFolder());
    // Launch: on the first launch adds the Desktop folder, then ensures the Downloads favourite.
    static void startup(DefaultsStore& store = DefaultsStore::standard(),
                        std::optional<std::string> desktop = desktopFolder(),
                        std::optional<std::string> downloads = downloadsFolder());

  private:
    const DefaultsStore& store;
    DefaultsStore* writable = nullptr;
};

} // namespace tarnivo

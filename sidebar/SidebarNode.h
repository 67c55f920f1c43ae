#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DefaultsStore.h"
#include "sidebar/SavedSearches.h"

namespace tarnivo {

// The kinds of sidebar entries, coded by raw value.
enum class SidebarNodeCategory : int {
    query = 1,        // a built-in query ("Changed", "Downloads")
    favourite = 2,    // a favourite folder
    recent = 3,       // a recently opened item
    savedSearch = 4,  // a saved search
    history = 5,      // a query history entry
    group = 6,        // a section
    other = 7,        // made by no builder
    disabledItem = 8, // shown greyed, not selectable
};

// The category of a raw value from 1 to 8; none for any other.
std::optional<SidebarNodeCategory> sidebarNodeCategory(int rawValue);
// Whether the views offer "Delete" for entries of the category.
bool deletable(SidebarNodeCategory category);

// An entry's icon: a symbol (an icon name of the desktop's theme, tinted with the palette's colours),
// or the icon of the file at `name`.
struct SidebarImage {
    enum class Kind { symbol, fileIcon };
    Kind kind = Kind::symbol;
    std::string name;
    std::vector<std::string> palette; // "systemBlue", "systemRed"
    bool operator==(const SidebarImage&) const = default;
};

// The six section kinds, by their key text.
struct GroupKey {
    static constexpr const char* contentSavedSearches = "contentSavedSearches";
    static constexpr const char* contentChanged = "contentChanged";
    static constexpr const char* contentDownloads = "contentDownloads";
    static constexpr const char* contentHistory = "contentHistory";
    static constexpr const char* contentFavorites = "contentFavorites";
    static constexpr const char* contentPopular = "contentPopular";
    // The section's title: "Saved Searches", "Changed", ...; empty for a key that names no section.
    static std::string dispayName(const std::string& key);
};

// One sidebar entry or section, fixed when made. Nodes are told apart by identity (their address), so
// two nodes with the same fields are still two rows. Main thread.
class SidebarNode {
  public:
    using Ptr = std::shared_ptr<const SidebarNode>;
    // Computes the query text when it is asked for.
    using QueryFunc = std::function<std::string(const DefaultsStore&)>;

    SidebarNode(SidebarNodeCategory type, std::string name, QueryFunc query, std::optional<SidebarImage> image);
    SidebarNode(SidebarNodeCategory type, std::string name, std::string query, std::optional<SidebarImage> image);
    // A favourite: `key` is its name in the favourites store.
    static Ptr favourite(std::string displayName, std::string key, std::string query, std::optional<SidebarImage> image);
    static Ptr savedSearch(const SavedSearchItem& item);
    static Ptr popularURL(const std::string& path);
    static Ptr group(const std::string& key, std::vector<Ptr> children, std::optional<SidebarImage> image);

    SidebarNodeCategory type;
    std::string name;
    std::optional<SidebarImage> image;
    std::optional<std::vector<Ptr>> children; // present for a section
    std::optional<std::string> key;
    std::optional<std::string> targetURL; // a path
    std::optional<SavedSearchItem> item;
    std::optional<std::string> queryString;
    QueryFunc queryFunc;

    bool isGroup() const { return children.has_value(); }
    // The saved search's text, else `queryString`, else what `queryFunc` gives.
    std::string query(const DefaultsStore& store = DefaultsStore::standard()) const;
    // `targetURL`, else the folder of the favourite named `key` as the store has it now.
    std::optional<std::string> url(const DefaultsStore& store = DefaultsStore::standard()) const;
    // Removes the entry from the list it came from; sections and built-in entries delete nothing.
    void deleteEntry(DefaultsStore& store = DefaultsStore::standard()) const;
};

} // namespace tarnivo

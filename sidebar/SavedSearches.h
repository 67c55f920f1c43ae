#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"

namespace tarnivo {

// A query the user named and kept, with its location's name and the system-folders setting of the time.
struct SavedSearchItem {
    std::string id;
    std::string displayName;
    std::string queryString;
    bool searchHiddenLocations = false;
    std::string location;
    bool dirty = false; // a search ran since it was saved or opened; never stored

    // A new empty item with a new id.
    static SavedSearchItem makeNew();
    // The stored dictionary; none when a field is missing or of another type. A missing "id" gets a new one.
    static std::optional<SavedSearchItem> fromDictionary(const DefaultsValue& dictionary);
    DefaultsValue dictionary() const;
    // The symbol name of its icon.
    std::string image() const;

    bool operator==(const SavedSearchItem&) const = default;
};

// The saved searches under "savedSearches". Every object loads the stored list when made and reloads it
// on the main queue at every SavedSearches.DidChange while it lives. Main thread.
class SavedSearches {
  public:
    static constexpr const char* DidChange = "SavedSearches.DidChange";
    static constexpr std::string_view defaultsKey = "savedSearches";

    explicit SavedSearches(DefaultsStore& store = DefaultsStore::standard());
    ~SavedSearches();
    SavedSearches(const SavedSearches&) = delete;
    SavedSearches& operator=(const SavedSearches&) = delete;

    std::map<std::string, SavedSearchItem> contents; // by id

    std::vector<SavedSearchItem> items() const;
    // Sorted by name in the localized order, stable: what the Saved Searches menu lists.
    std::vector<SavedSearchItem> menuItems() const;
    void add(const SavedSearchItem& item);
    void deleteItem(const SavedSearchItem& item);
    void save();
    // `name` when no saved search has it, else the first free "name-1", "name-2", ...
    std::string makeUniqueName(const std::string& name) const;

    // The stored list; entries that can't be read are skipped. A later entry with an id
    // already read gets a new id.
    static std::map<std::string, SavedSearchItem> load(const DefaultsStore& store);
    static void save(DefaultsStore& store, const std::map<std::string, SavedSearchItem>& items);
    // Calls `call` on the main queue once per change; never removed.
    static void didChange(std::function<void()> call);

  private:
    DefaultsStore& store;
    NotificationCenter::ObserverID reloadObserver;
};

} // namespace tarnivo

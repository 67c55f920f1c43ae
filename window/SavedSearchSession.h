#pragma once

#include "core/DefaultsStore.h"
#include "query/QueryContainer.h"
#include "sidebar/SavedSearches.h"

#include <functional>
#include <memory>
#include <string>

namespace tarnivo {

// The saved search a query window works on: what Save and Save As of the Saved Searches menu offer and
// do, and the window's last search, which Save writes over the saved one it came from. Main thread;
// made with create().
class SavedSearchSession final : public std::enable_shared_from_this<SavedSearchSession> {
  public:
    // What the session reads of its window.
    struct Window {
        DefaultsStore* defaults = nullptr; // null: the standard store
        // The query the window searched last, the field's text and the location pop-up's chosen item.
        std::function<std::shared_ptr<const QueryContainer>()> currentQuery;
        std::function<std::string()> queryText;
        std::function<std::string()> locationName;
        // Chooses the named location (none: the current one), then the text becomes the query and is
        // searched when asked to.
        std::function<void(const std::string& text, const std::string& locationName, bool performSearch)>
            searchText;
    };
    static std::shared_ptr<SavedSearchSession> create(Window window);

    // Save (tag 2000) and Save As (tag 2001) in the Saved Searches menu.
    static constexpr int saveMenuTag = 2000;
    static constexpr int saveAsMenuTag = 2001;
    struct MenuItemState {
        bool enabled = false;
        std::string title; // empty: the item keeps its title
    };
    MenuItemState validateMenuItemSavedSearches(int tag) const;
    void saveAction();
    // Asks for a name through `askForSearchName`, then saves the window's query under it.
    void saveAsAction();
    // Shows the name sheet with the proposed name; calls back with the confirmed one. Set by the window.
    std::function<void(const std::string& initialName, std::function<void(const std::string&)> handler)>
        askForSearchName;
    // The saved search becomes the window's: its system-folders setting and location are restored and
    // its text is set (and searched when asked).
    void changeCurrentSavedSearch(const SavedSearchItem& item, bool performSearch);
    const SavedSearchItem& currentSearch() const { return currentSearch_; }
    // The window's search began: unless its text lists a folder, it is the one Save writes.
    void searchStarted();

  private:
    explicit SavedSearchSession(Window window);
    DefaultsStore& defaults() const;
    // The window's query, setting and location as a saved search.
    void takeWindowSearch(SavedSearchItem& item) const;

    Window window;
    SavedSearches savedSearches;
    SavedSearchItem currentSearch_ = SavedSearchItem::makeNew();
};

} // namespace tarnivo

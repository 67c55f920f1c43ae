#pragma once

#include "core/ChangeObservers.h"
#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"
#include "core/OperationQueue.h"
#include "query/CacheVC_IndexInterface.h"
#include "query/SearchLocation.h"
#include "query/VolumeModel.h"
#include "sidebar/GroupStore.h"
#include "window/LocationMenu.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

class Security;

// The window that owns a location pop-up: picking another place asks it to search again; folders chosen
// or dropped select a new place without a search.
class LocationPopupDelegate {
  public:
    virtual ~LocationPopupDelegate() = default;
    virtual void doSearch() = 0;
    virtual void locationChangedWithoutSearch() {}
};

// The folder chooser behind "Choose..." and its alert; the UI runs both modally.
class FolderChooserPanel {
  public:
    struct Request {
        bool searchAllFileTypesCheck = false; // show the "Search all file types" checkbox
        bool searchAllFileTypesOn = false;    // its first state
        std::function<void(bool on)> searchAllFileTypesChanged;
    };
    virtual ~FolderChooserPanel() = default;
    // The chosen folders in the panel's order; none when the panel was not confirmed.
    virtual std::optional<std::vector<std::string>> chooseFolders(const Request& request) = 0;
    // "To search an entire disk, choose it's name from the search location menu."
    virtual void showWholeVolumeAlert() = 0;
};

// The model of a window's search-location pop-up: builds the menu (presets, volumes, caches, groups,
// the folders handed over together, recent folders, "Choose..."), rebuilds it when volumes come and
// go, keeps the chosen place through rebuilds and launches, records chosen places as recent ones and
// asks the window to search 0.1 s after the user picks another item. Main thread only; made with
// create(), ended with dispose().
class LocationPopupController final : public std::enable_shared_from_this<LocationPopupController> {
  public:
    struct Environment {
        DefaultsStore* defaults = nullptr;           // null: the standard store
        std::shared_ptr<const VolumeModel> volumes;  // null: the shared model
        Security* security = nullptr;                // the access the user grants (required)
        std::shared_ptr<FolderChooserPanel> chooser; // null: "Choose..." chooses nothing
        // The content caches, in their registry's order; none until the registry exists.
        std::function<std::vector<std::shared_ptr<const CacheVC_IndexInterface>>()> caches;
        // Whether a cache of the volume at a path is being built.
        std::function<bool(const std::string& diskPath)> isIndexingDisk;
        // Opens the groups window; null leaves "Edit Groups..." disabled.
        std::function<void()> showGroups;
        GroupStore* groups = nullptr; // the groups listed (required)
    };

    static constexpr std::size_t searchLocationPopupDefaultNumberOfItemsLeading = 6;
    static constexpr double searchDelaySeconds = 0.1;
    static constexpr int maxFolderTitleLength = 32;

    static std::shared_ptr<LocationPopupController> create(Environment environment);
    ~LocationPopupController();

    // The menu as it is; told through menuObservers after every change.
    const LocationMenu& menu() const { return menu_; }
    ChangeObservers menuObservers;
    std::weak_ptr<LocationPopupDelegate> delegate;

    // Once: the remembered titles at once, a rebuild requested, volume changes followed.
    void setup();
    // The window closed: no more rebuilds, no delayed search, no observers.
    void dispose();

    std::optional<SearchLocation> locationFromPopupIndex() const;
    // Selects the first place named so (letter case ignored) and saves the selection either way.
    void setLocation(std::string_view name);
    std::optional<std::string> lastSearchlocationPopupSelectedItemName() const;

    // Folders handed over together; each assignment adds them to the recent locations.
    const std::vector<std::string>& customAddedLocations() const { return customAddedLocations_; }
    void setCustomAddedLocations(std::vector<std::string> paths);

    // Requests a rebuild: the volume list is read off the main thread, then the menu is built on the
    // main queue and selects the best match of `select`, else the remembered selection.
    void rebuildSearchLocationPopup(std::optional<SearchLocation> select, bool performSearch);
    // The entry of notifications.
    void rebuildSearchLocationPopup();
    bool restoreSearchLocationPopupSelection(const SearchLocation& location);

    // The user picked the item at `index` (it becomes the selected one, then its action runs).
    void pick(std::size_t index);
    void searchLocationSelectedAction();
    void showGroupsAction();
    void chooseLocationAction() { chooseLocation(false, false); }
    // Runs the chooser; true when folders were chosen and a rebuild selecting them was requested.
    bool chooseLocation(bool performSearch, bool addSearchAllTypesCheck);
    void chooseLocationSearchAllFileTypesAction(bool on);

    void addURLToSearchLocationPopup(const std::string& path, int tag);
    // The first item whose place searches `path` first.
    std::optional<std::size_t> menuItemForURL(const std::string& path) const;

    // "Zeta, etc. (3 places)": the greatest name in the user's order, and the count.
    static std::string displayNameForURLS(const std::vector<std::string>& paths);
    // The title of one folder item: dots become spaces, trimmed, at most 32 characters then "…".
    static std::string folderTitle(std::string_view displayName);
    // A volume's own folder (chosen in the chooser, it should be picked from the menu instead).
    bool isWholeVolume(std::string_view path) const;

  private:
    explicit LocationPopupController(Environment environment);
    DefaultsStore& defaults() const;
    std::shared_ptr<const VolumeModel> volumeModel() const;

    void rebuildProper(const std::optional<SearchLocation>& select);
    void cleanAndPrepSearchLocationPopup();
    void restoreSearchLocationPopupSelectionFromPreferences();
    void saveSearchLocationPopupSelection();
    void updateLastSearchLocation();
    bool restoreSearchLocationPopupSelection(std::string_view title);
    void saveContentsOfSearchLocationPopup();
    void addCachedLocations();
    void addGroups();
    GroupStore& groups() const;
    void addCloudStorage();
    void addCustomLocations();
    void addRecentLocations();
    void addRecentLocation(const std::string& path);
    void changed() { menuObservers.notify(); }

    Environment environment;
    LocationMenu menu_;
    std::size_t lastSearchPopupItem = 0;
    std::optional<SearchLocation> lastSearchLocation;
    std::vector<std::string> customAddedLocations_;
    std::optional<NotificationCenter::ObserverID> volumesObserver;
    std::optional<NotificationCenter::ObserverID> fileManagerWindowsObserver;
    std::optional<ChangeObservers::ID> groupsObserver;
    bool isSetUp = false;
    bool disposed = false;
    OperationQueue rebuildQueue;
};

} // namespace tarnivo

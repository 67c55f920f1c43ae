/*
 * Builds the pop-up menu of search places and carries the selected place across rebuilds and
 * launches. setup shows the six presets and the stored titles, then requests a rebuild; changes to
 * volumes, groups and file manager windows request more. A request reads the volume list on a
 * queue, then rebuildProper refills the menu on the main queue, restores or selects a place and
 * notifies the observers. Picks and chosen folders write the selection to the defaults store,
 * which the restore reads back. lastSearchPopupItem and lastSearchLocation hold the last chosen
 * item and its place, and must be current before saveSearchLocationPopupSelection runs.
 */
#include "window/LocationPopupController.h"

#include "platform/filemanager/FinderSelection.h"

#include "core/GCDAdditions.h"
#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "core/StringUtils.h"
#include "platform/bookmarks/Security.h"
#include "platform/fs/FSUtilities.h"
#include "platform/fs/PathText.h"
#include "platform/fs/URLValues.h"
#include "platform/volumes/DiskInfoManager.h"
#include "window/RecentLocations.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

namespace tarnivo {

namespace {

constexpr const char* lastSelectedKey = "lastSearchlocationPopupSelectedItemName";
constexpr const char* previousSelectedKey = "previousSearchlocationPopupSelectedItemName";
constexpr const char* lastBuiltInSelectedKey = "lastBuiltInSearchlocationPopupSelectedItemName";
constexpr const char* lastPathKey = "lastSearchlocationPath";
constexpr const char* contentsKey = "contentsOfSearchLocationPopup";
constexpr const char* searchAllFileTypesKey = "SearchAllFileTypes";
constexpr const char* searchInsideSystemAndAppsKey = "searchInsideSystemAndApps";

struct Preset {
    SearchLocationURLSet set;
    const char* title;
};
// The row order is the menu order: cleanAndPrepSearchLocationPopup gives row i's place to menu
// item i. The array's size is the constant that also guards these items from removal, so rows and
// constant must change together; a row too few still compiles and leaves a null title.
constexpr std::array<Preset, LocationPopupController::searchLocationPopupDefaultNumberOfItemsLeading> presets{{
    {SearchLocationURLSet::home, "in home"},
    {SearchLocationURLSet::macDisks, "on Linux disks"},
    {SearchLocationURLSet::localDisks, "on local disks"},
    {SearchLocationURLSet::external, "on external disks"},
    {SearchLocationURLSet::networkDisks, "on network disks"},
    {SearchLocationURLSet::backups, "on backup disks"},
}};

// Folders of storage providers get the provider's name; an empty symbol keeps the folder's own icon
// (the providers' applications do not live at a fixed place here).
struct CloudStorageFolder {
    const char* prefix;
    const char* replacementTitle;
    const char* locationName;
    const char* iconSymbol;
};
// The first row that fits wins. "Dropbox (Personal)" gets the title "Dropbox" and the folder's own
// icon, while "Nextcloud" and "ownCloud" folders have no row and go through folderTitle.
constexpr std::array<CloudStorageFolder, 7> cloudStorageFolders{{
    {"iCloud", "iCloud Drive", "iclouddrive", "cloud"},
    {"GoogleDrive", "Google Drive", "googledrive", ""},
    {"Google Drive", "Google Drive", "googledrive", ""},
    {"OneDrive", "OneDrive", "onedrive", ""},
    {"Dropbox", "Dropbox", "dropbox", ""},
    // The online accounts' drives, as the desktop mounts them.
    {"google-drive:", "Google Drive", "googledrive", "cloud"},
    {"onedrive:", "OneDrive", "onedrive", "cloud"},
}};

// Where the providers' clients keep their folders: in the home folder under the provider's name
// ("Dropbox", "Dropbox (Personal)", ...), and the desktop's mounts of the online accounts' drives.
constexpr std::array<std::string_view, 6> homeCloudFolderPrefixes{"Dropbox",   "GoogleDrive", "Google Drive",
                                                                  "Nextcloud", "OneDrive",    "ownCloud"};
constexpr std::array<std::string_view, 2> onlineAccountDrivePrefixes{"google-drive:", "onedrive:"};

// The folders in `folder` whose names begin with one of `prefixes` (links followed); none when it cannot
// be listed.
template <std::size_t N>
void addFoldersNamed(const std::filesystem::path& folder, const std::array<std::string_view, N>& prefixes,
                     std::vector<std::string>& into)
{
    // A folder that cannot be opened sets `error` and the loop does not run; an error while
    // stepping ends it and keeps what was found so far.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool named = std::any_of(prefixes.begin(), prefixes.end(),
                                       [&](std::string_view prefix) { return name.starts_with(prefix); });
        // A separate code, so that a dangling link is passed over without ending the loop.
        std::error_code notFolder;
        if (named && it->is_directory(notFolder))
            into.push_back(it->path().string());
    }
}

bool isBlank(std::string_view character)
{
    return strippingCharactersIn(character, {CharacterSet::whitespacesAndNewlines}).empty();
}

// Trimmed of white space and line breaks at both ends, by whole characters.
std::string trimmed(const std::string& text)
{
    // n characters give n + 1 byte offsets, the last being the end of the text. For "  ab " the
    // offsets are 0 to 5, `first` stops at 2 and `last` at 4, so two bytes from offset 2 remain.
    // Text that is all blank ends with first == last and gives an empty string.
    const std::vector<std::size_t> b = graphemeBoundaries(text);
    std::size_t first = 0, last = b.size() - 1;
    while (first < last && isBlank(std::string_view(text).substr(b[first], b[first + 1] - b[first])))
        ++first;
    while (last > first && isBlank(std::string_view(text).substr(b[last - 1], b[last] - b[last - 1])))
        --last;
    return text.substr(b[first], b[last] - b[first]);
}

// The plain order of names: code points of the composed forms, capitals before small letters.
void sortByName(std::vector<std::string>& paths)
{
    // Composed forms make an accented name sort alike however it is encoded. "Zeta" comes before
    // "alpha", and folders of the same name in different places keep the order they were found in.
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return nfc(lastPathComponent(a)) < nfc(lastPathComponent(b));
    });
}

std::vector<std::optional<SearchLocation>> locationsOf(const LocationMenu& menu)
{
    // One slot for each item, empty for those without a place, so that an index into this list is
    // also an index into the menu.
    std::vector<std::optional<SearchLocation>> out;
    for (const LocationMenuItem& item : menu.items())
        out.push_back(item.location);
    return out;
}

} // namespace

std::shared_ptr<LocationPopupController> LocationPopupController::create(Environment environment)
{
    // std::make_shared cannot reach the private constructor. A shared owner is needed because
    // setup and the queued work call weak_from_this.
    return std::shared_ptr<LocationPopupController>(new LocationPopupController(std::move(environment)));
}

LocationPopupController::LocationPopupController(Environment environment)
    : environment(std::move(environment)), rebuildQueue(1, "LocationPopup")
{
    for (const Preset& preset : presets)
        menu_.append(LocationMenuItem{.title = preset.title});
}

LocationPopupController::~LocationPopupController()
{
    dispose();
}

DefaultsStore& LocationPopupController::defaults() const
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

std::shared_ptr<const VolumeModel> LocationPopupController::volumeModel() const
{
    return environment.volumes ? environment.volumes : VolumeModel::shared();
}

void LocationPopupController::setup()
{
    if (isSetUp || disposed)
        return;
    isSetUp = true;
    cleanAndPrepSearchLocationPopup();
    // Stored titles stand in until the first rebuild: they carry no place and run no action. A
    // stored array holding anything but strings is left out as a whole.
    if (auto contents = defaults().array(contentsKey);
        contents && std::all_of(contents->begin(), contents->end(), [](const auto& v) { return v.is_string(); }))
        for (const DefaultsValue& title : *contents)
            menu_.append(LocationMenuItem{.kind = LocationMenuItem::Kind::plain, .title = title.get<std::string>()});
    // Runs after the titles are in, so that the remembered one can be found. On a plain item
    // lastSearchLocation stays empty, which makes the rebuild look for the title again, this time
    // among items with places.
    restoreSearchLocationPopupSelectionFromPreferences();
    rebuildSearchLocationPopup();
    // The observers hold the controller weakly; a strong capture would keep it alive while
    // registered, and the destructor could not run to unregister it.
    volumesObserver = DiskInfoManager::didChange([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->rebuildSearchLocationPopup();
    });
    groupsObserver = groups().changeObservers.add([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->rebuildSearchLocationPopup();
    });
    fileManagerWindowsObserver = NotificationCenter::defaultCenter().addObserver(
        FinderSelection::openWindowsChangedNotification, [weak = weak_from_this()](const Notification&) {
            if (auto self = weak.lock())
                self->rebuildSearchLocationPopup();
        });
    changed();
}

void LocationPopupController::dispose()
{
    // Set before anything else: rebuilds already queued and a delayed search test it when they
    // arrive.
    disposed = true;
    if (volumesObserver)
        NotificationCenter::defaultCenter().removeObserver(*volumesObserver);
    volumesObserver.reset();
    if (fileManagerWindowsObserver)
        NotificationCenter::defaultCenter().removeObserver(*fileManagerWindowsObserver);
    fileManagerWindowsObserver.reset();
    // The group store is reached through a plain pointer, so it must still exist here. Each id is
    // reset after use, which lets the destructor call dispose a second time without effect.
    if (groupsObserver)
        groups().changeObservers.remove(*groupsObserver);
    groupsObserver.reset();
}

std::optional<SearchLocation> LocationPopupController::locationFromPopupIndex() const
{
    const LocationMenuItem* item = menu_.selectedItem();
    return item ? item->location : std::nullopt;
}

void LocationPopupController::setLocation(std::string_view name)
{
    const std::string wanted = foldCase(name);
    for (std::size_t i = 0; i < menu_.size(); ++i)
        if (menu_[i].location && foldCase(menu_[i].location->locationName()) == wanted) {
            menu_.select(i);
            break;
        }
    // Set first, because saveSearchLocationPopupSelection takes the stored path from this index
    // and not from the selection.
    lastSearchPopupItem = menu_.selectedIndex().value_or(0);
    updateLastSearchLocation();
    saveSearchLocationPopupSelection();
    changed();
}

std::optional<std::string> LocationPopupController::lastSearchlocationPopupSelectedItemName() const
{
    return defaults().string(lastSelectedKey);
}

void LocationPopupController::setCustomAddedLocations(std::vector<std::string> paths)
{
    customAddedLocations_ = std::move(paths);
    for (const std::string& path : customAddedLocations_)
        addRecentLocation(path);
}

// MARK: Rebuilding

void LocationPopupController::rebuildSearchLocationPopup(std::optional<SearchLocation> select, bool)
{
    if (disposed)
        return;
    // The volume list may wait on the system: read it once off the main thread before building.
    rebuildQueue.addOperation([weak = weak_from_this(), volumes = volumeModel(), select = std::move(select)] {
        (void)SearchLocation::fromPreset(SearchLocationURLSet::allDisks, std::nullopt, *volumes).locationURLs();
        // The controller is locked only here, on the main queue, so the worker neither touches its
        // state nor drops its last reference. `volumes` is a shared owner, which keeps the model
        // alive for the read above.
        MainQueue::post([weak, select] {
            if (auto self = weak.lock())
                self->rebuildProper(select);
        });
    });
}

void LocationPopupController::rebuildSearchLocationPopup()
{
    LogFunc("");
    rebuildSearchLocationPopup(std::nullopt, false);
}

void LocationPopupController::rebuildProper(const std::optional<SearchLocation>& select)
{
    if (disposed)
        return;
    using Kind = LocationMenuItem::Kind;
    const auto urlsOf = [](const std::optional<SearchLocation>& location) {
        return location ? location->locationURLs() : std::vector<std::string>{};
    };
    // Taken before the clean-up, which drops the selected item unless it is a preset. URLs are
    // compared at the end, as the same place may sit at another index in the new menu.
    const auto before = urlsOf(locationFromPopupIndex());
    cleanAndPrepSearchLocationPopup();
    menu_.appendSeparator();
    for (SearchLocationMenuEntry& entry : searchLocationPopupEntries(environment.isIndexingDisk, *volumeModel()))
        menu_.append(LocationMenuItem{.title = std::move(entry.title),
                                      .suffix = std::move(entry.suffix),
                                      .keyEquivalent = std::move(entry.keyEquivalent),
                                      .location = std::move(entry.location),
                                      .iconPath = std::move(entry.iconPath)});
    // Folder items go through addURLToSearchLocationPopup, which skips a folder the menu already
    // holds. The order of the sections therefore decides where a folder appears: a cloud folder
    // that is also a recent one stays in the cloud section.
    addCloudStorage();
    menu_.appendSeparator();
    addCachedLocations();
    addGroups();
    menu_.append(LocationMenuItem{
        .kind = Kind::editGroups, .title = "Edit Groups...", .enabled = bool(environment.showGroups)});
    menu_.appendSeparator();
    addCustomLocations();
    addRecentLocations();
    // saveContentsOfSearchLocationPopup cuts this separator and "Choose..." by count, so these two
    // must remain the last items.
    menu_.appendSeparator();
    menu_.append(LocationMenuItem{.kind = Kind::choose, .title = "Choose...", .keyEquivalent = "l"});

    if (select) {
        // If nothing matches, the selection is what the clean-up left: the same preset as before,
        // or item 0 if a later item was selected. That is then saved as the new choice.
        if (auto index = SearchLocation::bestMatchIndex(*select, locationsOf(menu_)); index && *index < menu_.size())
            menu_.select(*index);
        lastSearchPopupItem = menu_.selectedIndex().value_or(0);
        updateLastSearchLocation();
        saveSearchLocationPopupSelection();
        saveContentsOfSearchLocationPopup();
    } else {
        restoreSearchLocationPopupSelectionFromPreferences();
        saveContentsOfSearchLocationPopup();
    }
    changed();
    // What the window shows was found elsewhere.
    if (select && urlsOf(locationFromPopupIndex()) != before)
        if (auto window = delegate.lock())
            window->locationChangedWithoutSearch();
}

void LocationPopupController::cleanAndPrepSearchLocationPopup()
{
    for (std::size_t i = 0; i < presets.size(); ++i)
        menu_[i].location = SearchLocation::fromPreset(presets[i].set, std::nullopt, *volumeModel());
    // Removing at index 6 again and again moves a later selection down until it is itself removed
    // and falls to item 0: from 9 it goes to 8, 7, 6, then 0. Callers must therefore select again
    // afterwards; a selected preset, index 0 to 5, is untouched.
    while (menu_.size() > searchLocationPopupDefaultNumberOfItemsLeading)
        menu_.remove(searchLocationPopupDefaultNumberOfItemsLeading);
}

// MARK: Remembering the selection

void LocationPopupController::restoreSearchLocationPopupSelectionFromPreferences()
{
    const std::optional<std::string> name = defaults().string(lastSelectedKey);
    if (!name)
        return;
    // The place is tried before any title, since two items can share a title and a title search
    // takes the first. After a launch lastSearchLocation is still empty and the titles decide: the
    // last one, then the one before it, then the last one picked from the menu.
    if (lastSearchLocation && restoreSearchLocationPopupSelection(*lastSearchLocation)) {
        lastSearchPopupItem = menu_.selectedIndex().value_or(0);
        return;
    }
    if (!restoreSearchLocationPopupSelection(std::string_view(*name))) {
        const std::optional<std::string> previous = defaults().string(previousSelectedKey);
        if (!previous)
            return;
        if (!restoreSearchLocationPopupSelection(std::string_view(*previous)))
            if (auto builtIn = defaults().string(lastBuiltInSelectedKey))
                restoreSearchLocationPopupSelection(std::string_view(*builtIn));
    }
    lastSearchPopupItem = menu_.selectedIndex().value_or(0);
    updateLastSearchLocation();
}

bool LocationPopupController::restoreSearchLocationPopupSelection(const SearchLocation& location)
{
    const auto index = SearchLocation::bestMatchIndex(location, locationsOf(menu_));
    if (!index || *index >= menu_.size())
        return false;
    menu_.select(*index);
    lastSearchPopupItem = *index;
    return true;
}

bool LocationPopupController::restoreSearchLocationPopupSelection(std::string_view title)
{
    // An empty title would name a separator.
    if (title.empty())
        return false;
    for (std::size_t i = 0; i < menu_.size(); ++i)
        if (menu_[i].kind != LocationMenuItem::Kind::separator && menu_[i].title == title) {
            menu_.select(i);
            lastSearchPopupItem = i;
            return true;
        }
    return false;
}

void LocationPopupController::updateLastSearchLocation()
{
    lastSearchLocation = locationFromPopupIndex();
}

void LocationPopupController::saveSearchLocationPopupSelection()
{
    DefaultsStore& store = defaults();
    // The old title must move to the previous key before it is overwritten. Going from "in home"
    // to "Docs" stores "Docs" as last and "in home" as previous.
    if (auto last = store.string(lastSelectedKey); last && !last->empty())
        store.set(previousSelectedKey, *last);
    const LocationMenuItem* selected = menu_.selectedItem();
    store.set(lastSelectedKey, selected ? selected->title : std::string());
    if (lastSearchPopupItem < menu_.size() && menu_[lastSearchPopupItem].location)
        if (auto urls = menu_[lastSearchPopupItem].location->locationURLs(); !urls.empty())
            store.set(lastPathKey, urls.front());
}

void LocationPopupController::saveContentsOfSearchLocationPopup()
{
    // With no volumes, caches, groups or folders a rebuilt menu has 12 titles. Six presets go from
    // the front and two from the end, so four are stored: two empty ones, "Edit Groups..." and
    // another empty one.
    std::vector<std::string> titles = menu_.titles();
    if (titles.size() > searchLocationPopupDefaultNumberOfItemsLeading)
        titles.erase(titles.begin(), titles.begin() + searchLocationPopupDefaultNumberOfItemsLeading);
    // After a rebuild the last two are the final separator and "Choose...".
    if (titles.size() >= 3)
        titles.resize(titles.size() - 2);
    defaults().set(contentsKey, DefaultsValue(titles));
}

// MARK: The user's picks

void LocationPopupController::pick(std::size_t index)
{
    if (disposed || index >= menu_.size() || !menu_[index].enabled ||
        menu_[index].kind == LocationMenuItem::Kind::separator)
        return;
    menu_.select(index);
    switch (menu_[index].kind) {
    case LocationMenuItem::Kind::location:
        searchLocationSelectedAction();
        break;
    case LocationMenuItem::Kind::editGroups:
        showGroupsAction();
        break;
    case LocationMenuItem::Kind::choose:
        // "Choose..." shows as selected while the chooser is open. lastSearchPopupItem and
        // lastSearchLocation are untouched, so the rebuild requested when nothing is chosen can
        // return to the former place.
        changed();
        chooseLocationAction();
        break;
    case LocationMenuItem::Kind::plain:
    case LocationMenuItem::Kind::separator:
        changed();
        break;
    }
}

void LocationPopupController::searchLocationSelectedAction()
{
    const LocationMenuItem* selected = menu_.selectedItem();
    if (!selected)
        return;
    const std::size_t previous = lastSearchPopupItem;
    lastSearchPopupItem = *menu_.selectedIndex();
    // Written only here, so it holds the last title picked from the menu itself, unlike
    // lastSelectedKey, which setLocation and chosen folders change too.
    defaults().set(lastBuiltInSelectedKey, selected->title);
    updateLastSearchLocation();
    saveSearchLocationPopupSelection();
    if (const auto& location = menu_[lastSearchPopupItem].location)
        if (auto urls = location->locationURLs(); !urls.empty())
            addRecentLocation(urls.front());
    // Picking the same item again starts no search. The window may close during the delay, so the
    // delegate is held weakly and `disposed` is tested when the time comes.
    if (lastSearchPopupItem != previous)
        GCDAdditions::perform(searchDelaySeconds, std::nullopt, [weak = weak_from_this(), delegate = delegate] {
            auto self = weak.lock();
            auto window = delegate.lock();
            if (self && !self->disposed && window)
                window->doSearch();
        });
    changed();
}

void LocationPopupController::showGroupsAction()
{
    // pick has just selected "Edit Groups...", which is no place to search; going back to the last
    // place keeps it from being remembered.
    menu_.select(lastSearchPopupItem);
    changed();
    if (environment.showGroups)
        environment.showGroups();
}

// MARK: Folder items

void LocationPopupController::addURLToSearchLocationPopup(const std::string& path, int tag)
{
    if (menuItemForURL(path))
        return;
    const std::string name = displayName(path);
    LocationMenuItem item{.tag = tag};
    const auto provider = std::find_if(cloudStorageFolders.begin(), cloudStorageFolders.end(),
                                       [&](const CloudStorageFolder& f) { return name.starts_with(f.prefix); });
    if (provider != cloudStorageFolders.end()) {
        item.title = provider->replacementTitle;
        item.location = SearchLocation::fromURLs({path}, std::string(provider->locationName));
        item.iconSymbol = provider->iconSymbol;
        if (item.iconSymbol.empty())
            item.iconPath = path;
    } else {
        item.title = folderTitle(name);
        item.location = SearchLocation::fromURLs({path}, name);
        item.iconPath = path;
    }
    menu_.append(std::move(item));
}

std::optional<std::size_t> LocationPopupController::menuItemForURL(const std::string& path) const
{
    for (std::size_t i = 0; i < menu_.size(); ++i)
        if (menu_[i].location)
            if (auto urls = menu_[i].location->locationURLs(); !urls.empty() && urls.front() == path)
                return i;
    return std::nullopt;
}

std::string LocationPopupController::folderTitle(std::string_view displayName)
{
    std::string title = trimmed(simpleReplace(displayName, {{".", " "}}));
    // Counted in whole characters: boundary 32 is the byte offset where the 33rd character starts,
    // so the cut does not split an accented letter or emoji. A title of 32 characters stays as it
    // is; one of 40 becomes its first 32 and the ellipsis.
    if (graphemeCount(title) > std::size_t(maxFolderTitleLength))
        title = title.substr(0, graphemeBoundaries(title)[maxFolderTitleLength]) + "\u2026";
    return title;
}

std::string LocationPopupController::displayNameForURLS(const std::vector<std::string>& paths)
{
    const std::string count = std::to_string(paths.size()) + " places";
    // max_element would return the end of an empty list, which must not be read.
    if (paths.empty())
        return count;
    const auto greatest = std::max_element(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return localizedCompare(lastPathComponent(a), lastPathComponent(b)) < 0;
    });
    return lastPathComponent(*greatest) + ", etc. (" + count + ")";
}

GroupStore& LocationPopupController::groups() const
{
    return *environment.groups;
}

void LocationPopupController::addGroups()
{
    const auto caches = environment.caches ? environment.caches() : RegisteredCaches{};
    for (GroupMenuEntry& entry : groups().menuEntries(caches))
        menu_.append(LocationMenuItem{
            .title = std::move(entry.title), .location = std::move(entry.location), .iconSymbol = "rectangle.3.group"});
}

void LocationPopupController::addCachedLocations()
{
    if (!environment.caches)
        return;
    const auto entries = cachedLocationsPopupEntries(environment.caches(), *volumeModel());
    for (const SearchLocationMenuEntry& entry : entries)
        menu_.append(LocationMenuItem{.title = entry.title,
                                      .suffix = entry.suffix,
                                      .location = entry.location,
                                      .iconPath = entry.iconPath,
                                      .iconSymbol = entry.iconSymbol});
    if (!entries.empty())
        menu_.appendSeparator();
}

void LocationPopupController::addCustomLocations()
{
    // One folder gets an ordinary folder item, skipped if the menu has it. Several become a single
    // item that searches them all together.
    if (customAddedLocations_.size() == 1)
        addURLToSearchLocationPopup(customAddedLocations_.front(), 0);
    else if (customAddedLocations_.size() > 1)
        menu_.append(LocationMenuItem{.title = displayNameForURLS(customAddedLocations_),
                                      .location = SearchLocation::fromURLs(customAddedLocations_, std::nullopt),
                                      .iconSymbol = "folder"});
}

void LocationPopupController::addCloudStorage()
{
    std::vector<std::string> paths;
    addFoldersNamed(volumeModel()->userHomeDirectory(), homeCloudFolderPrefixes, paths);
    // Only an absolute path is used; an unset, empty or relative value leaves out the mounted
    // drives.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        addFoldersNamed(std::filesystem::path(runtime) / "gvfs", onlineAccountDrivePrefixes, paths);
    sortByName(paths);
    for (const std::string& path : paths)
        addURLToSearchLocationPopup(path, 0);
}

void LocationPopupController::addRecentLocations()
{
    std::vector<std::string> candidates = RecentLocations(defaults()).contents;
    const auto& fileManagerFolders = FinderSelection::shared().allOpenWindowURLs();
    candidates.insert(candidates.end(), fileManagerFolders.begin(), fileManagerFolders.end());
    std::vector<std::string> paths;
    // Repeats are dropped by exact path, and folders that are gone are left out. The overload with
    // an error code makes a failed check count as not existing instead of throwing.
    for (const std::string& path : candidates) {
        std::error_code error;
        if (std::find(paths.begin(), paths.end(), path) == paths.end() && std::filesystem::exists(path, error))
            paths.push_back(path);
    }
    sortByName(paths);
    for (const std::string& path : paths)
        addURLToSearchLocationPopup(path, 0);
}

void LocationPopupController::addRecentLocation(const std::string& path)
{
    RecentLocations(defaults()).add(path, true);
}

// MARK: Choosing folders

bool LocationPopupController::isWholeVolume(std::string_view path) const
{
    // Trailing slashes are cut on both sides, so "/media/Data/" equals a volume listed as
    // "/media/Data". A path with no components counts as a whole volume without a look at the
    // list.
    const std::string_view folder = withoutTrailingSlashes(path);
    if (pathComponents(folder).empty())
        return true;
    const std::vector<DiskInfo> all = volumeModel()->volumes();
    return std::any_of(all.begin(), all.end(),
                       [&](const DiskInfo& v) { return withoutTrailingSlashes(v.url) == folder; });
}

bool LocationPopupController::chooseLocation(bool performSearch, bool addSearchAllTypesCheck)
{
    std::optional<std::vector<std::string>> chosen;
    // The checkbox state is stored whenever the panel reports a change, so it stays even if the
    // panel is then cancelled.
    if (environment.chooser)
        chosen = environment.chooser->chooseFolders(FolderChooserPanel::Request{
            .searchAllFileTypesCheck = addSearchAllTypesCheck,
            .searchAllFileTypesOn = defaults().boolValue(searchAllFileTypesKey),
            .searchAllFileTypesChanged =
                [weak = weak_from_this()](bool on) {
                    if (auto self = weak.lock())
                        self->chooseLocationSearchAllFileTypesAction(on);
                },
        });
    // Also taken when there is no chooser. The rebuild is what moves the selection off
    // "Choose...", which pick left selected.
    if (!chosen || chosen->empty()) {
        rebuildSearchLocationPopup(std::nullopt, false);
        return false;
    }
    std::vector<std::string> folders;
    for (const std::string& path : *chosen)
        folders.emplace_back(withoutTrailingSlashes(path));
    // One whole volume refuses the entire choice, and nothing is recorded. The chooser exists
    // here, as folders can only have come from it.
    if (std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return isWholeVolume(f); })) {
        environment.chooser->showWholeVolumeAlert();
        rebuildSearchLocationPopup(std::nullopt, false);
        return false;
    }
    FSUtilities& fs = FSUtilities::shared();
    // One such folder is enough to turn the setting on; nothing here turns it off again.
    for (const std::string& folder : folders)
        if (fs.isInsideOSDirectory(folder) || fs.isInvisibleOrInsidePackage(folder))
            defaults().set(searchInsideSystemAndAppsKey, true);
    environment.security->addScopedURLsSuppliedByOpenPanel(folders);
    // The folders must be recorded before the rebuild is requested, as it looks for its place
    // among items built from these records. A single folder leaves the earlier
    // customAddedLocations_ as they are.
    if (folders.size() == 1)
        addRecentLocation(folders.front());
    else
        setCustomAddedLocations(folders);
    rebuildSearchLocationPopup(SearchLocation::fromURLs(folders, std::nullopt), performSearch);
    return true;
}

void LocationPopupController::chooseLocationSearchAllFileTypesAction(bool on)
{
    defaults().set(searchAllFileTypesKey, on);
}

} // namespace tarnivo

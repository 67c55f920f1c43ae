/*
 * Describes three panes as plain tables of controls and moves their values in and out of a
 * defaults store. The tables are built once, on the first call of panes(), and stay unchanged, so
 * a reference to a control remains valid for the rest of the run. A read tries the stored value,
 * then the registered one, then the control's own fallback, and a value of the wrong type is
 * passed over. A write stores first and announces second, so a listener that reads the key on
 * hearing the announcement gets the new value. The paired devices are handled apart from the
 * tables, through a flag that is cached between refreshes.
 */
#include "app/SettingsPanes.h"

#include "core/LogFunc.h"
#include "core/NotificationCenter.h"
#include "core/Preferences.h"
#include "network/peer/NetworkRequestKeys.h"
#include "network/peer/TarnivoNetworking.h"

namespace tarnivo::Settings {

namespace {

// `kind` is left at its default, which is toggle. A call that names neither argument gets a
// control that falls back to off and announces preferencesDidChange.
Control toggle(std::string section, std::string title, std::string key, bool fallback = false,
               Announce announce = Announce::preferencesDidChange)
{
    return {.section = std::move(section),
            .title = std::move(title),
            .key = std::move(key),
            .fallback = fallback,
            .announce = announce};
}

// The announcement has no default here, so each picker has to state one. An empty `enabledWhile`
// means the picker does not depend on another key.
Control picker(std::string section, std::string title, std::string key, std::vector<std::int64_t> choices,
               std::int64_t fallback, Announce announce, std::string enabledWhile = {})
{
    return {.kind = Control::Kind::picker,
            .section = std::move(section),
            .title = std::move(title),
            .key = std::move(key),
            .choices = std::move(choices),
            .numberFallback = fallback,
            .announce = announce,
            .enabledWhile = std::move(enabledWhile)};
}

// A picker's fallback must be among its choices, because the window looks the number up in the
// list to select it: 12 is in this list, and 20 and 10 are in the next.
const std::vector<std::int64_t> textSizes{9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
const std::vector<std::int64_t> historyChoices{5, 10, 15, 20, 30, 40, 50};

// Controls that share a section must stand next to each other, since the window writes a header at
// each change of section. The window also recognises "showInMenuBar", "bringToFrontHotKey" and
// "allowNetworkSearches" by key and gives them extra behaviour, so renaming one here means
// changing it there.
Pane general()
{
    const std::string search = "Search Options";
    const std::string history = "History";
    return {"General",
            {toggle({}, "Show icon in system tray", "showInMenuBar", false, Announce::companion),
             toggle({}, "Bring app to front using hot key", "bringToFrontHotKey", false, Announce::companion),
             picker(search, "List Text Size", "listTextSize", textSizes, 12, Announce::preferencesDidChange),
             toggle(search, "Quit Tarnivo when last search window is closed", "quitAfterLastSearchWindowGone"),
             toggle(search, "Start Searches Automatically", "startSearchesAutomatically"),
             toggle(search, "Show apps found on any disk if the query matches the app name", "showAppsFoundAnywhere"),
             toggle(search, "Move items starting with the words of the query to the top",
                    "moveItemsStartingWithQueryToTop"),
             toggle(search, "Move folders to top", "moveFoldersToTop"),
             toggle(search, "Close Search Window After Opening or Showing an Item", "closeSearchWindowAfterOpening"),
             toggle(search, "Match names ignoring accents", "diacriticInsensitiveSearch"),
             toggle(history, "Keep History", "historyEnabled"),
             picker(history, "History items", "historyMaxCount", historyChoices, 20, Announce::nothing,
                    "historyEnabled"),
             picker(history, "Recent items", "recentItemsMaxCount", historyChoices, 10, Announce::nothing),
             toggle("Network", "Allow Network Searches from Paired Devices", "allowNetworkSearches", false,
                    Announce::networkSearches)},
            {}};
}

Pane sidebar()
{
    const std::string items = "Show these items in the sidebar";
    return {"Sidebar",
            {toggle({}, "Show Sidebar", "sidebarShouldShowSidebar"),
             toggle(items, "Saved Searches", "sidebarShouldShowSavedSearches"),
             toggle(items, "Changed", "sidebarShouldShowChanged"),
             toggle(items, "Downloads", "sidebarShouldShowDownloads"),
             toggle(items, "History", "sidebarShouldShowHistory"),
             toggle(items, "Favorites", "sidebarShouldShowQuickFolders"),
             toggle(items, "Recent", "sidebarShouldShowPopular")},
            "Right-click the sidebar to change these at anytime."};
}

Pane columns()
{
    const std::string visible = "Visible Columns";
    std::vector<Control> controls;
    // The first entry is spelled as a std::pair to give the list its element type; the braces
    // after it convert to that type. Each identifier becomes a key by its suffix: "size" is stored
    // as "sizeIsVisible".
    for (auto [title, identifier] : {std::pair{"Date Modified", "dateModified"},
                                     {"Date Created", "dateCreated"},
                                     {"Date Last Opened", "lastAccess"},
                                     {"Size", "size"},
                                     {"Kind", "kind"},
                                     {"Inside", "inside"},
                                     {"Tags", "tags"},
                                     {"Path", "path"}})
        controls.push_back(toggle(visible, title, std::string(identifier) + "IsVisible"));
    controls.push_back(toggle({}, "Always Use the File Manager's Kind Description (more accurate but slow)",
                              "useFinderKindField"));
    return {"Columns", std::move(controls),
            "Right-click the results table header to change these at anytime."};
}

} // namespace

// The function-local static is built on first use, by one thread only. The settings window's
// handlers keep references to these controls, so the vector must not be rebuilt or changed
// afterwards.
const std::vector<Pane>& panes()
{
    static const std::vector<Pane> all{general(), sidebar(), columns()};
    return all;
}

// The match is exact and case-sensitive, and an unknown title gives null. The settings window
// dereferences the result for "General", "Sidebar" and "Columns" without a test, so those titles
// must stay as they are.
const Pane* pane(std::string_view title)
{
    for (const Pane& p : panes())
        if (p.title == title)
            return &p;
    return nullptr;
}

// The type is tested before anyone calls get<>(), which keeps a hand-edited value from failing the
// conversion. Example: with the string "12" stored for "listTextSize" and 14 registered, the
// string is passed over and 14 is returned; with nothing registered the result is empty and
// number() gives the control's 12.
std::optional<DefaultsValue> SettingsModel::usable(const std::string& key, bool wantsBool) const
{
    auto fits = [&](const std::optional<DefaultsValue>& v) {
        return v && (wantsBool ? v->is_boolean() : v->is_number_integer());
    };
    if (auto stored = store.storedObject(key); fits(stored))
        return stored;
    if (auto registered = store.registeredObject(key); fits(registered))
        return registered;
    return std::nullopt;
}

bool SettingsModel::isOn(const Control& control) const
{
    auto value = usable(control.key, true);
    return value ? value->get<bool>() : control.fallback;
}

std::int64_t SettingsModel::number(const Control& control) const
{
    auto value = usable(control.key, false);
    return value ? value->get<std::int64_t>() : control.numberFallback;
}

// The controlling key is read without its own control's fallback: if "historyEnabled" has no
// usable value, the control that depends on it is disabled.
bool SettingsModel::isEnabled(const Control& control) const
{
    if (control.enabledWhile.empty())
        return true;
    auto value = usable(control.enabledWhile, true);
    return value && value->get<bool>();
}

void SettingsModel::setOn(const Control& control, bool value)
{
    store.set(control.key, value);
    announce(control);
}

// The number is not compared with the control's choices; keeping to them is up to the caller.
void SettingsModel::setNumber(const Control& control, std::int64_t value)
{
    store.set(control.key, value);
    announce(control);
}

// Exactly one branch runs for each change. `companionChanged` does nothing until the owner of the
// model assigns it.
void SettingsModel::announce(const Control& control)
{
    switch (control.announce) {
    case Announce::preferencesDidChange:
        Preferences::PostDidChangeNotification();
        break;
    case Announce::companion:
        companionChanged();
        break;
    case Announce::networkSearches:
        LogFunc("allowNetworkingChangedPreference");
        NotificationCenter::defaultCenter().post(std::string(TarnivoNetworking::onOffNotification));
        break;
    case Announce::nothing:
        break;
    }
}

// status() passes this cached flag on, so refresh first when the text has to reflect the present
// pairings.
void PairedDevicesModel::refresh()
{
    paired = NetworkRequestKeys::hasAnyPairedDevices();
}

std::string PairedDevicesModel::status() const
{
    return TarnivoNetworking::shared ? TarnivoNetworking::shared->statusText(paired) : std::string();
}

// The pairings are dropped before the connections are closed, so they are already gone when the
// devices lose their connection. Without a running service there is nothing to disconnect, and the
// flag is still cleared.
void PairedDevicesModel::forget()
{
    NetworkRequestKeys::forgetAllPairedDevices();
    if (TarnivoNetworking::shared)
        TarnivoNetworking::shared->disconnectAllActiveConnections();
    paired = false;
}

} // namespace tarnivo::Settings

/*
 * Gives typed access to the application's settings over a DefaultsStore. Each read turns a Keys
 * enumerator into its stored text and asks the store, which answers with the stored value or else
 * the registered one, so startup() has to run before code that relies on the registered values.
 * CachedBool puts a remembered answer in front of that path and checks it against the store's
 * change count. Change notices go separately through the default NotificationCenter, and the code
 * that changes a setting has to post them.
 */
#include "core/Preferences.h"

#include <array>

#include "core/LogFunc.h"
#include "core/NotificationCenter.h"
#include "core/StringUtils.h"

namespace tarnivo::Preferences {

namespace {

// Indexed by the enumerator's number, so the order must match Keys entry for entry. These are also
// the names in the store: a changed text no longer finds the value saved under the old one.
constexpr std::array<std::string_view, 45> keyTexts = {
    "hasLaunchedBefore",
    "moveItemsStartingWithQueryToTop",
    "firstIgnoreItemsLoad",
    "firstRememberedItemsLoad",
    "useFinderKindField",
    "dateModifiedIsVisible",
    "dateCreatedIsVisible",
    "lastAccessIsVisible",
    "sizeIsVisible",
    "kindIsVisible",
    "insideIsVisible",
    "tagsIsVisible",
    "historyEnabled",
    "showAppsFoundAnywhere",
    "lastSearchlocationPopupSelectedItemName",
    "closeSearchWindowAfterOpening",
    "sidebarShouldShowSidebar",
    "sidebarShouldShowSavedSearches",
    "sidebarShouldShowChanged",
    "sidebarShouldShowHistory",
    "sidebarShouldShowQuickFolders",
    "sidebarShouldShowPopular",
    "allowNetworkSearches",
    "checkForLocalConnections",
    "diskCatalogCaching",
    "nettworkDiskCachingOnly",
    "updateCachesEvery",
    "fileContentCaching",
    "fileContentCachingAskToAdd",
    "resultsViewStyle",
    "iconSizeSlider",
    "recentItemsMaxCount",
    "historyMaxCount",
    "hoverPreviews",
    "listTextSize",
    "quitAfterLastSearchWindowGone",
    "fileContentCachingTimeUpdatesEnabled",
    "sidebarShouldShowDownloads",
    "showInMenuBar",
    "bringToFrontHotKey",
    "lastVersion",
    "isNewVersion",
    "moveFoldersToTop",
    "ignoreFolders",
    "ignoreExtensions",
};
// ignoreExtensions is number 44, so the size must be 45. Only the count is checked: two swapped
// texts would still compile and exchange their settings.
static_assert(keyTexts.size() == std::size_t(Keys::ignoreExtensions) + 1);


// Compares the running build with the highest one recorded. With 120 stored, build 121 stores 121
// and sets isNewVersion to true; the next launch of 121 finds them equal and sets it to false. An
// older build also gets false and leaves the higher number in place. Without a readable build
// number neither value is touched, so isNewVersion keeps its earlier answer.
void setIsNewBuild(const std::optional<std::string>& bundleVersion, DefaultsStore& store)
{
    if (!bundleVersion)
        return;
    auto build = decimalInteger(*bundleVersion);
    if (!build)
        return;
    if (*build > store.integer(keyText(Keys::lastVersion))) {
        store.set(keyText(Keys::lastVersion), *build);
        store.set(keyText(Keys::isNewVersion), true);
    } else {
        store.set(keyText(Keys::isNewVersion), false);
    }
}

} // namespace

std::string_view keyText(Keys key)
{
    return keyTexts[std::size_t(key)];
}

bool boolValue(Keys key, const DefaultsStore& store)
{
    return store.boolValue(keyText(key));
}

// A kept answer counts only for the same store at the same change count. If true was kept at count
// 7 and the count is now 8, the store is read again. The initial null store matches no real one,
// so the first call always reads.
bool CachedBool::value(const DefaultsStore& store) const
{
    const std::uint64_t changeCount = store.changeCount();
    if (auto current = kept.read([&](const Kept& k) -> std::optional<bool> {
            if (k.store == &store && k.changeCount == changeCount)
                return k.value;
            return std::nullopt;
        }))
        return *current;
    // The count is taken before the read: a change during the read makes the next call read again.
    const bool value = boolValue(key, store);
    // Threads that miss together may each read the store and write here. The value goes in with
    // the count taken before its read, so if an older result lands last, the next call sees a
    // differing count and reads again.
    kept.access([&](Kept& k) { k = {&store, changeCount, value}; });
    return value;
}

std::int64_t integer(Keys key, const DefaultsStore& store)
{
    return store.integer(keyText(key));
}

// The cast is valid because the tags fill every multiple of 100 from 0 to 800: 500 gives week,
// while 550 and 900 give nothing. A tag outside this pattern needs this test changed too.
std::optional<CachingUpdatesTag> cachingUpdatesTag(std::int64_t rawValue)
{
    if (rawValue < 0 || rawValue > 800 || rawValue % 100 != 0)
        return std::nullopt;
    return CachingUpdatesTag(rawValue);
}

std::optional<double> seconds(CachingUpdatesTag tag)
{
    switch (tag) {
    case CachingUpdatesTag::day:
        return 86400;
    case CachingUpdatesTag::twoDays:
        return 172800;
    case CachingUpdatesTag::threeDays:
        return 259200;
    case CachingUpdatesTag::week:
        return 604800;
    case CachingUpdatesTag::fortnight:
        return 1209600;
    case CachingUpdatesTag::month:
        // A month counts as 31 days: 31 * 86400.
        return 2678400;
    case CachingUpdatesTag::defaultTiming:
    case CachingUpdatesTag::appRestart:
    case CachingUpdatesTag::never:
        break;
    }
    return std::nullopt;
}

ResultsViewStyle resultsViewStyle(const DefaultsStore& store)
{
    switch (store.integer(keyText(Keys::resultsViewStyle))) {
    case 0:
        return ResultsViewStyle::icons;
    case 1:
        return ResultsViewStyle::list;
    default:
        return ResultsViewStyle::automatically;
    }
}

void startup(std::optional<std::string> bundleVersion, DefaultsStore& store)
{
    LogFunc("");
    DefaultsValue table = DefaultsValue::object();
    auto add = [&](Keys key, DefaultsValue value) { table[std::string(keyText(key))] = std::move(value); };
    add(Keys::hasLaunchedBefore, false);
    add(Keys::moveItemsStartingWithQueryToTop, false);
    add(Keys::firstIgnoreItemsLoad, false);
    add(Keys::firstRememberedItemsLoad, false);
    add(Keys::useFinderKindField, false);
    add(Keys::dateModifiedIsVisible, true);
    add(Keys::dateCreatedIsVisible, false);
    add(Keys::lastAccessIsVisible, false);
    add(Keys::sizeIsVisible, true);
    add(Keys::kindIsVisible, true);
    add(Keys::insideIsVisible, true);
    add(Keys::tagsIsVisible, false);
    add(Keys::historyEnabled, true);
    add(Keys::showAppsFoundAnywhere, false);
    add(Keys::lastSearchlocationPopupSelectedItemName, "in home");
    add(Keys::closeSearchWindowAfterOpening, false);
    add(Keys::sidebarShouldShowSidebar, true);
    add(Keys::sidebarShouldShowSavedSearches, true);
    add(Keys::sidebarShouldShowChanged, true);
    add(Keys::sidebarShouldShowHistory, false);
    add(Keys::sidebarShouldShowQuickFolders, true);
    add(Keys::sidebarShouldShowPopular, false);
    add(Keys::allowNetworkSearches, false);
    add(Keys::checkForLocalConnections, true);
    add(Keys::diskCatalogCaching, false);
    add(Keys::nettworkDiskCachingOnly, true);
    // Stored as its raw number, 500, the form that cachingUpdatesTag() turns back into a tag.
    add(Keys::updateCachesEvery, std::int64_t(CachingUpdatesTag::week));
    add(Keys::fileContentCaching, false);
    add(Keys::fileContentCachingAskToAdd, false);
    add(Keys::resultsViewStyle, std::int64_t(ResultsViewStyle::automatically));
    add(Keys::iconSizeSlider, 290.0);
    add(Keys::recentItemsMaxCount, 10);
    add(Keys::historyMaxCount, 20);
    add(Keys::hoverPreviews, false);
    add(Keys::listTextSize, 12);
    add(Keys::quitAfterLastSearchWindowGone, false);
    add(Keys::fileContentCachingTimeUpdatesEnabled, false);
    setIsNewBuild(bundleVersion, store);
    add(Keys::sidebarShouldShowDownloads, true);
    store.registerDefaults(table);

    // The companion reads these two from the file, where registered values never appear.
    if (!store.object(keyText(Keys::showInMenuBar)))
        store.set(keyText(Keys::showInMenuBar), true);
    // Writing only when there is no value keeps what an earlier run or the user stored.
    if (!store.object(keyText(Keys::bringToFrontHotKey)))
        store.set(keyText(Keys::bringToFrontHotKey), false);
}

void PostDidChangeNotification()
{
    NotificationCenter::defaultCenter().post(DidChangeNotification);
}

// No handle is returned for the registration, so whatever the handler captures must stay valid for
// the rest of the run.
void PreferencesDidChangeNotification(std::function<void()> handler)
{
    NotificationCenter::defaultCenter().addObserver(
        DidChangeNotification, [handler = std::move(handler)](const Notification&) { handler(); });
}

} // namespace tarnivo::Preferences

/*
 * Maintains a list of recently seen paths with the time each was last seen, and passes it on to
 * the system's recent documents. Adding, deleting and purging leave the object as it is and return
 * a changed copy, so calls can be chained and end in one save(). Saving writes the list to the
 * store, posts the change and then builds the recent documents from what was stored. Times are
 * seconds since 1970 in memory and are shifted to the 2001 reference date in the store.
 */
#include "sidebar/RecentItems.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "core/NotificationCenter.h"
#include "core/StringUtils.h"
#include "platform/filemanager/FinderSelection.h"
#include "platform/fs/PathText.h"
#include "platform/fs/URLValues.h"
#include "platform/recents/RecentDocuments.h"
#include "query/DateHelper.h"

namespace tarnivo {

namespace {

// The stored times count from 1 January 2001.
constexpr double referenceDateOffset = 978307200;
// A time point holds about 292 years either side of 1970; a stored date past that is not noted.
constexpr double maxNotedSeconds = 9e9;

// Turns away the root, "/Volumes", names that begin with a dot, paths without a volume, and the
// volume's own root. Both sides lose their trailing slashes first, so for a disk mounted at
// "/Volumes/Disk" the path "/Volumes/Disk/" is refused too.
bool isRecordable(const std::string& path)
{
    auto trimmed = withoutTrailingSlashes(path);
    if (trimmed == "/" || trimmed == "/Volumes" || lastPathComponent(path).starts_with('.'))
        return false;
    auto root = volume(path);
    return root && withoutTrailingSlashes(root->string()) != trimmed;
}

} // namespace

RecentItem RecentItem::touched() const
{
    return {path, dateNow()};
}

RecentItems::RecentItems(DefaultsStore& store) : store(&store)
{
    auto text = store.string(defaultsKey);
    if (!text)
        return;
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    // Text that is no JSON parses to a discarded value without throwing, so the list stays empty,
    // as it does for anything but an array.
    if (!parsed.is_array())
        return;
    for (const auto& element : parsed) {
        if (!element.is_object())
            continue;
        auto path = element.find("path");
        auto seen = element.find("lastSeen");
        if (path == element.end() || !path->is_string() || seen == element.end() || !seen->is_number())
            continue;
        // A stored 100 becomes 978307300 here; save() subtracts the same offset again.
        items.push_back({path->get<std::string>(), seen->get<double>() + referenceDateOffset});
    }
}

RecentItems::RecentItems(DefaultsStore& store, std::vector<RecentItem> items) : items(std::move(items)), store(&store)
{
}

std::uint64_t RecentItems::startup(DefaultsStore& store)
{
    // The handler loads a fresh list each time, so it builds on what other writers stored
    // meanwhile. It passes false when adding, so that the chain writes once, after the purge. The
    // store is captured by reference and must outlive the observer, which the returned id
    // identifies.
    return NotificationCenter::defaultCenter().addObserver(FinderSelection::openWindowsChangedNotification,
                                                    [&store](const Notification&) {
                                                        RecentItems(store)
                                                            .addPopularItem(FinderSelection::shared().allOpenWindowURLs(), false)
                                                            .purge()
                                                            .save();
                                                    });
}

RecentItems RecentItems::addPopularItem(const std::vector<std::string>& urls, bool save) const
{
    RecentItems result = *this;
    for (const auto& url : urls) {
        if (!isRecordable(url))
            continue;
        auto found = std::ranges::find(result.items, url, &RecentItem::path);
        // The new item is made before the erase, which invalidates the iterator. The path then
        // moves to the end, so adding "/x/a", "/x/b", "/x/a" leaves b, a.
        RecentItem item = found != result.items.end() ? found->touched() : RecentItem{url, dateNow()};
        if (found != result.items.end())
            result.items.erase(found);
        result.items.push_back(std::move(item));
    }
    if (save)
        result.save();
    return result;
}

RecentItems RecentItems::deleteURL(const std::string& url, bool save) const
{
    RecentItems result = *this;
    // Compares the exact text, so a path stored with a trailing slash is not matched by one
    // without it.
    std::erase_if(result.items, [&](const RecentItem& item) { return item.path == url; });
    if (save)
        result.save();
    return result;
}

void RecentItems::save() const
{
    nlohmann::json coded = nlohmann::json::array();
    for (const auto& item : items)
        coded.push_back({{"path", item.path}, {"lastSeen", item.lastSeen - referenceDateOffset}});
    // Paths that are no UTF-8 can't be coded: then nothing is written.
    std::string text;
    try {
        // dump() is strict by default and throws on a string that is no UTF-8.
        text = coded.dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    store->set(defaultsKey, text);
    // The store is set first, since the rebuild below reads its list back from there and not from
    // this object.
    NotificationCenter::defaultCenter().post(DidChange);
    tryBuildRecentMenu();
}

void RecentItems::tryBuildRecentMenu() const
{
    // Each item keeps its own date: only the one just used is noted as used now. The list may be
    // large and shared with other writers, so the note is made off this thread.
    std::vector<RecentDocuments::Use> uses;
    for (const auto& item : RecentItems(*store).itemsForDisplay()) {
        // The dates are tested before the cast, because a value outside the clock's range would
        // overflow its integer ticks; 9e9 seconds is about 285 years. NaN needs the finite test,
        // as it is not greater than the limit.
        if (isInProtectedAppDataLocation(item.path) || !std::isfinite(item.lastSeen) ||
            std::abs(item.lastSeen) > maxNotedSeconds)
            continue;
        uses.push_back({item.path, Clock::Date(std::chrono::duration_cast<Clock::Date::duration>(
                                       std::chrono::duration<double>(item.lastSeen)))});
    }
    RecentDocuments::noteUsesInBackground(std::move(uses));
}

bool RecentItems::isInProtectedAppDataLocation(const std::string& path)
{
    static constexpr std::string_view protectedFolders[] = {"Mail", "Containers", "Group Containers",
                                                            "Mobile Documents", "CloudStorage"};
    // Works on the text alone, without touching the disk, and resolves ".." parts first.
    const std::filesystem::path standardized = std::filesystem::path(path).lexically_normal();
    auto library = std::find(standardized.begin(), standardized.end(), std::filesystem::path("Library"));
    // The first test guards the increment in the second. Only the part right after the first
    // "Library" counts: "/Users/me/Library/Mail/Inbox" matches, while "/Users/me/Library" has
    // nothing after it and does not.
    if (library == standardized.end() || ++library == standardized.end())
        return false;
    return std::find(std::begin(protectedFolders), std::end(protectedFolders), library->string()) !=
           std::end(protectedFolders);
}

std::vector<RecentItem> RecentItems::sortedByNewest() const
{
    auto sorted = items;
    std::ranges::stable_sort(sorted, std::greater<>(), &RecentItem::lastSeen);
    return sorted;
}

std::vector<RecentItem> RecentItems::itemsForDisplay() const
{
    auto sorted = sortedByNewest();
    // Name decides first, then the whole path, so "/a/Docs" comes before "/b/Docs" and both before
    // "/a/Music". The newest-first order survives only between items that compare equal in both.
    std::ranges::stable_sort(sorted, [](const RecentItem& a, const RecentItem& b) {
        if (int byName = localizedCompare(lastPathComponent(a.path), lastPathComponent(b.path)))
            return byName < 0;
        return localizedCompare(a.path, b.path) < 0;
    });
    return sorted;
}

// Cuts the list down at most once per calendar day. The store receives only the date; the
// shortened list is not written until the caller saves it.
RecentItems RecentItems::purge() const
{
    double stored = store->doubleValue(lastPurgeKey);
    Date now = dateNow();
    // Zero means no purge was noted yet: the first call notes the time and keeps every item.
    if (stored == 0) {
        store->set(lastPurgeKey, now - referenceDateOffset);
        return *this;
    }
    auto calendar = currentCalendar();
    // Days are compared, not hours: a purge at 23:50 allows the next one at 00:10.
    if (startOfDay(*calendar, stored + referenceDateOffset) == startOfDay(*calendar, now))
        return *this;
    store->set(lastPurgeKey, now - referenceDateOffset);
    // Sorted first, so that the cut drops the items seen longest ago. The result is therefore
    // newest first, unlike the order in which addPopularItem() appends.
    auto kept = sortedByNewest();
    if (kept.size() > purgeKeeps)
        kept.resize(purgeKeeps);
    return RecentItems(*store, std::move(kept));
}

} // namespace tarnivo

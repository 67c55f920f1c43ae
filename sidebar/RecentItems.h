#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/DefaultsStore.h"

namespace tarnivo {

// A file or folder the user opened lately. Equal when the paths are.
struct RecentItem {
    std::string path;
    double lastSeen = 0; // seconds since 1970

    // A copy seen now.
    RecentItem touched() const;
    bool operator==(const RecentItem& other) const { return path == other.path; }
};

// The recently opened items, kept as JSON text under "recentSmartItems" and read afresh at every use:
// each operation starts from a new value and ends, when it changes something, with save(). Main thread.
class RecentItems {
  public:
    static constexpr const char* DidChange = "RecentItems.DidChange";
    static constexpr std::string_view defaultsKey = "recentSmartItems";
    static constexpr std::string_view lastPurgeKey = "recentSmartLastPurge";
    static constexpr std::size_t purgeKeeps = 20;

    // The stored list. Text that is no JSON array reads as empty; items without both keys of the right
    // types are skipped, the others kept.
    explicit RecentItems(DefaultsStore& store = DefaultsStore::standard());
    // From now on the folders of the file manager's open windows are recorded (and old items purged)
    // each time they change. The observer stays for the process (tests remove it).
    static std::uint64_t startup(DefaultsStore& store = DefaultsStore::standard());
    RecentItems(DefaultsStore& store, std::vector<RecentItem> items);

    std::vector<RecentItem> items;

    // Records each path (moving one already listed to the end, seen now); skips "/", the volumes folder,
    // names starting with "." and volume roots, and paths whose volume can't be read. Saves when asked.
    RecentItems addPopularItem(const std::vector<std::string>& urls, bool save) const;
    // Without the items of that path; saved when asked.
    RecentItems deleteURL(const std::string& url, bool save) const;
    // Writes the list, posts DidChange with no object and hands the list to the desktop's.
    void save() const;
    // Notes the stored items, each with its own last-seen date, in the desktop's list of recently used
    // files, all but those in another program's protected data. In the background: returns at once.
    void tryBuildRecentMenu() const;
    // Whether the path lies in another program's protected data: the component after the first
    // "Library" is "Mail", "Containers", "Group Containers", "Mobile Documents" or "CloudStorage".
    static bool isInProtectedAppDataLocation(const std::string& path);
    // By file name in the localized order, then by path; equal ones newest first.
    std::vector<RecentItem> itemsForDisplay() const;
    std::vector<RecentItem> sortedByNewest() const;
    // At most once per calendar day (the first call only stores the time): keeps the 20 newest.
    // The result is not saved.
    RecentItems purge() const;

  private:
    DefaultsStore* store;
};

} // namespace tarnivo

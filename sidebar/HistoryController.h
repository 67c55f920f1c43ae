#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"
#include "sidebar/HistoryItem.h"

namespace tarnivo {

// The queries the user ran, kept whole under "history" (oldest first). Every instance holds a copy of
// the stored list, writes the whole list back on each change and posts HistoryChangedNotification, on
// which every instance reloads. Main thread.
class HistoryController {
  public:
    static constexpr const char* ChangedNotification = "HistoryChangedNotification";
    static constexpr std::string_view defaultsKey = "history";
    static constexpr std::string_view versionKey = "historyVersion";
    static constexpr std::int64_t currentVersion = 2;

    explicit HistoryController(DefaultsStore& store = DefaultsStore::standard());
    ~HistoryController();
    HistoryController(const HistoryController&) = delete;
    HistoryController& operator=(const HistoryController&) = delete;
    // One per program: the user's query history.
    static HistoryController& shared();

    // Oldest first, as last loaded.
    std::vector<HistoryItem> items;

    void clear();
    // Records the query trimmed at both ends, moving an equal earlier entry to the newest place. A query
    // with words after its colon that are no command, or of white space alone, is not recorded.
    void addQuery(std::string_view text);
    // Newest first.
    std::vector<std::string> queries() const;
    std::vector<HistoryItem> displayItems() const;
    // Stores the list without every entry whose text is exactly `query`.
    void deleteQuery(const std::string& query);

    static bool isEnabled(const DefaultsStore& store = DefaultsStore::standard());
    // Launch: a store without "historyVersion" starts with an empty history; the version becomes 2.
    static void startup(DefaultsStore& store = DefaultsStore::standard());
    // Calls `call` on the main queue once per change; never removed.
    static void didChange(std::function<void()> call);

    // The stored list; entries that can't be read are skipped.
    static std::vector<HistoryItem> load(const DefaultsStore& store);
    static void save(DefaultsStore& store, const std::vector<HistoryItem>& items);

  private:
    void update();
    void removeOld();

    DefaultsStore& store;
    NotificationCenter::ObserverID reloadObserver;
    NotificationCenter::ObserverID preferencesObserver;
};

} // namespace tarnivo

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "caches/index/ContentIndexManager.h"
#include "caches/manage/CacheSectionModel.h"
#include "core/ChangeObservers.h"
#include "core/NotificationCenter.h"

namespace tarnivo {

enum class CacheViewerDisplayKind { filesFolders, words };

// The Cache Viewer without a display: the chosen cache, the list shown (names or words), the filter in
// force and its mode, the groups the user opened, the loading mark and the status line, over one section
// model per list. Main thread only; made with create(), started with appeared().
class CacheViewerModel final : public std::enable_shared_from_this<CacheViewerModel> {
  public:
    using Caches = ContentIndexManager::IndexList;
    static constexpr std::size_t wordsGroupingThreshold = 10000;
    static constexpr std::size_t namesGroupingThreshold = 100000;

    // `cacheSource`: the caches to show, in their registry's order.
    static std::shared_ptr<CacheViewerModel> create(std::function<Caches()> cacheSource);
    ~CacheViewerModel();

    static std::string title(CacheViewerDisplayKind kind);
    static std::string title(CacheViewerSearchMode mode);

    // The window came on screen: the models' loading marks hooked up, the caches read, the shown list loaded.
    void appeared();

    const Caches& caches() const { return caches_; }
    const std::optional<Uuid>& selectedCacheID() const { return selectedCacheID_; }
    std::shared_ptr<ContentIndex> selectedCache() const;
    void selectCache(std::optional<Uuid> id);
    CacheViewerDisplayKind displayKind() const { return displayKind_; }
    void setDisplayKind(CacheViewerDisplayKind kind);
    CacheViewerSearchMode searchMode() const { return searchMode_; }
    void setSearchMode(CacheViewerSearchMode mode);
    // Return in the filter field: the text becomes the filter in force.
    void commitSearchText(const std::string& text);
    const std::string& committedSearchText() const { return committed; }

    CacheSectionModel& shownSection() const { return section(displayKind_); }
    CacheSectionModel& section(CacheViewerDisplayKind kind) const;
    // The shown list: flat up to its threshold, else in groups that start closed.
    bool isGrouped() const;
    void setGroupExpanded(const std::string& key, bool expanded);
    bool isGroupExpanded(const std::string& key) const { return expandedKeys.contains(key); }
    // The rows the user can see: the flat list's, or the open groups' entries.
    std::size_t visibleCount() const;
    // The list picked an entry (none to clear): the model follows on the next turn.
    void listSelected(std::optional<std::string> entry);

    bool isLoading() const { return loadingCount > 0; }
    void setLoading(bool on);
    // "Shown: V of T • Paths: P".
    std::string statusText() const;

    void refreshCaches();
    // Told after every change the window shows.
    ChangeObservers changeObservers;

  private:
    explicit CacheViewerModel(std::function<Caches()> cacheSource);
    void commonUpdate();
    void applyFilter();
    void validateSelection();
    void sectionChanged(CacheViewerDisplayKind kind);
    void changed() { changeObservers.notify(); }

    std::function<Caches()> cacheSource;
    Caches caches_;
    std::optional<Uuid> selectedCacheID_;
    std::string committed;
    CacheViewerSearchMode searchMode_ = CacheViewerSearchMode::startsWith;
    CacheViewerDisplayKind displayKind_ = CacheViewerDisplayKind::filesFolders;
    std::shared_ptr<WordsSectionModel> words = WordsSectionModel::create();
    std::shared_ptr<FSItemsSectionModel> names = FSItemsSectionModel::create();
    std::optional<std::string> lastSelected[2];
    std::set<std::string> expandedKeys;
    int loadingCount = 0;
    std::optional<NotificationCenter::ObserverID> preferencesObserver;
};

} // namespace tarnivo

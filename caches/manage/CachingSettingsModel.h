#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "caches/index/ContentIndex.h"
#include "caches/index/ContentIndexManager.h"
#include "core/ChangeObservers.h"
#include "core/Clock.h"
#include "core/Error.h"
#include "core/NotificationCenter.h"
#include "core/Uuid.h"

namespace tarnivo {

class ActivityController;
class ActivityItem;
class ContentIndexPrompts;

// The state behind the Caching pane: the caches shown, the selected one, a revision that the views
// re-render on, and the user's actions on caches. It never touches a cache file itself: every action
// goes through the caches and their registry, then reads the list again. A tick bumps the revision so
// progress and the "Updated … ago" texts stay current: once a second while a cache is busy or its text
// counts seconds, once a minute while it counts minutes, else once an hour; none without such a text. Main thread only;
// made with create() (notifications and ticks hold it weakly).
class CachingSettingsModel final : public std::enable_shared_from_this<CachingSettingsModel> {
  public:
    using Caches = ContentIndexManager::IndexList;

    struct Environment {
        std::function<Caches()> cacheSource;         // null: the shared registry's caches
        std::function<bool()> isDoingScheduledRefresh; // null: the shared registry's timed refresh
        ContentIndexManager* manager = nullptr;        // the cache registry (required)
        std::shared_ptr<ActivityController> activities; // the registry of activities (required)
        std::shared_ptr<ContentIndexPrompts> prompts;   // the alerts and panels (required)
        // What the pane's UI gives; each does nothing (or chooses nothing) while null.
        std::function<std::optional<std::vector<std::filesystem::path>>()> chooseItemsToAdd;
        std::function<void(const std::filesystem::path&)> reveal;
        std::function<void()> beep;
        std::function<void()> showHelp;
        std::function<void(const Error&)> showError;
        std::shared_ptr<const Clock> clock = Clock::shared(); // what "ago" is counted from
    };

    static std::shared_ptr<CachingSettingsModel> create(Environment environment, bool observesNotifications);
    ~CachingSettingsModel();
    CachingSettingsModel(const CachingSettingsModel&) = delete;
    CachingSettingsModel& operator=(const CachingSettingsModel&) = delete;

    const Caches& caches() const { return caches_; }
    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    void setSelectedID(std::optional<Uuid> id);
    int revision() const { return revision_; }
    // Told after every change of the list, the selection or the revision.
    ChangeObservers changeObservers;

    std::shared_ptr<ContentIndex> selectedCache() const;
    bool canRefresh() const;
    // False for no caches or during a scheduled refresh; else whether every cache's target is there
    // and none is busy.
    static bool canRefresh(const Caches& caches, bool isDoingScheduledRefresh);
    std::shared_ptr<ActivityItem> activity(const ContentIndex& cache) const;
    // The running tick's interval in seconds; none while nothing needs one.
    std::optional<double> tickInterval() const { return tick ? std::optional(runningInterval) : std::nullopt; }

    void reload();
    // The arrow keys: -1 and +1.
    void moveSelection(int delta);

    // The actions. Those that ask or show a panel run on the next turn of the main loop.
    void add();
    void drop(const std::vector<std::filesystem::path>& urls);
    void removeSelected();
    void refreshSelected();
    void setIndexMode(ContentIndex::ContentIndexMode mode, ContentIndex& cache);
    void setUpdatesEvery(Preferences::CachingUpdatesTag tag, ContentIndex& cache);
    void changeTarget(const std::shared_ptr<ContentIndex>& cache);
    void upgradeShared(const std::shared_ptr<ContentIndex>& cache);
    void showInFinder(ContentIndex& cache);
    void showHelp();
    void cancel(ActivityItem& item);

    // The file to show for a cache: the shared one when it exists, else the local one when it exists.
    static std::optional<std::filesystem::path> databaseFileToReveal(const std::optional<std::filesystem::path>& remote,
                                                                     const std::filesystem::path& local);
    // An update of a cache in the older format without document contents and not shared rebuilds it,
    // so its next build writes the current format.
    static void prepareForUpdate(ContentIndex& cache);

    static constexpr int removeRetries = 120;
    static constexpr double removeRetryInterval = 0.25;

  private:
    explicit CachingSettingsModel(Environment environment);
    void startObserving();
    // What the rows need now (see above); none when no row's text can change by itself.
    std::optional<double> neededTickInterval() const;
    // Starts a tick when none runs or the one running is slower than the rows need.
    void updateTicks();
    void scheduleTick(std::weak_ptr<int> token);
    void bumpRevision();
    void removeWhenIdle(const std::shared_ptr<ContentIndex>& cache, int attempt);
    void onNextTurn(std::function<void(CachingSettingsModel&)> work);
    ContentIndexManager& manager() const;
    ContentIndexPrompts& prompts() const;
    void report(const std::exception& failure) const;

    Environment environment;
    Caches caches_;
    std::optional<Uuid> selectedID_;
    int revision_ = 0;
    std::vector<NotificationCenter::ObserverID> observers;
    std::shared_ptr<int> tick; // the running tick's token; a tick whose token is gone stops
    double runningInterval = 0;
};

} // namespace tarnivo

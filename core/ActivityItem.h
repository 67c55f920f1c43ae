#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ActivityItemCancelProtocol.h"
#include "core/ChangeObservers.h"
#include "core/Clock.h"
#include "core/Operation.h"
#include "core/Uuid.h"

namespace tarnivo {

class ActivityController;

// One long-running operation as the user sees it. The owner creates it on any thread, changes the
// progress fields and calls save() on the main thread, and calls remove() when the work ends.
// save() publishes the progress at most every 0.2 s; observers (the Activity window) are told when a
// published property changes: hasCanceled, statusNote, displayTitle, displayed.
class ActivityItem : public std::enable_shared_from_this<ActivityItem> {
    struct Private {};

  public:
    enum class Image { cache, search, document, trash, clipboard };
    // The symbol image shown for `image`.
    static std::string_view symbolName(Image image);

    struct Progress {
        std::optional<float> currentItemPercentage; // 0 to 100
        std::optional<std::int64_t> totalUnitCount;
        std::optional<std::int64_t> completedUnitCount;
        std::optional<std::filesystem::path> currentItemTarget; // the file being worked on
        bool operator==(const Progress&) const = default;
    };
    using CancelFunc = std::function<void(ActivityItem&)>;

    // Returns at once; the title, the cancel target and the first save() follow on the main queue.
    // `controller` is the registry the item reports to (ActivityController::shared() in the program).
    static std::shared_ptr<ActivityItem> create(std::optional<Uuid> parent, std::string title,
                                                std::string verb, std::string activeVerb, Image image,
                                                bool autoShowWindow,
                                                std::weak_ptr<ActivityItemCancelProtocol> cancelTarget,
                                                std::shared_ptr<ActivityController> controller);
    ActivityItem(Private, std::optional<Uuid> parent, Image image, bool autoShowWindow, std::string verb,
                 std::string activeVerb, std::shared_ptr<ActivityController> controller);

    bool operator==(const ActivityItem& other) const { return id == other.id; }

    const Uuid id;
    // The object the operation belongs to, found through ActivityController::isActivityForID.
    const std::optional<Uuid> parent;
    const Clock::Date createdAt;
    const Image image;
    // When set, the registry shows the Activity window if the item still runs 2 s after registering.
    const bool autoShowWindow;
    const std::string verb;       // "Searched"
    const std::string activeVerb; // "Searching"

    bool hasCanceled() const { return hasCanceled_; }
    const std::optional<std::string>& statusNote() const { return statusNote_; }
    void setStatusNote(std::optional<std::string> note);
    bool isRemoved() const { return isRemoved_; }
    const std::string& displayTitle() const { return displayTitle_; }
    bool didAutoShowController() const { return didAutoShowController_; }

    // The owner's current values; writing them publishes nothing until save().
    const Progress& working() const { return working_; }
    std::optional<std::int64_t> completedUnitCount() const { return working_.completedUnitCount; }
    void setCompletedUnitCount(std::optional<std::int64_t> count) { working_.completedUnitCount = count; }
    std::optional<std::int64_t> totalUnitCount() const { return working_.totalUnitCount; }
    void setTotalUnitCount(std::optional<std::int64_t> count) { working_.totalUnitCount = count; }
    const std::optional<std::filesystem::path>& currentItemTarget() const
    {
        return working_.currentItemTarget;
    }
    void setCurrentItemTarget(std::optional<std::filesystem::path> target)
    {
        working_.currentItemTarget = std::move(target);
    }
    std::optional<float> currentItemPercentage() const { return working_.currentItemPercentage; }
    // Clamped to 0...100; not a number becomes 0.
    void setCurrentItemPercentage(std::optional<float> percentage);
    // The copy of `working` last published.
    const Progress& displayed() const { return displayed_; }

    // Stores the callback and saves.
    void setCancelFunc(CancelFunc func);
    // Whether a cancel reaches anyone: the cancel target is alive or there is a callback.
    bool canCancel() const;

    void save();
    void remove();
    // Tells the owner (the cancel target, else the callback) and re-saves; the owner removes the item.
    void cancel();

    // "Searching: Report.pdf", or absent without a current item.
    std::optional<std::string> currentItemSubtitle() const;
    // The note, else "1,234" or "1,234/45.7%"; absent without a completed count.
    std::optional<std::string> shortStatus() const;
    // "12 of 100 items. 12.0%", "5 items", or empty without a completed count.
    std::string rightText() const;

    ChangeObservers::ID addChangeObserver(std::function<void()> callback)
    {
        return observers.add(std::move(callback));
    }
    void removeChangeObserver(ChangeObservers::ID id) { observers.remove(id); }

  private:
    friend class ActivityController;

    void commitProgress();
    void publish(Clock::Uptime now);
    // The registry this item reports to; absent once a registry of its own is gone.
    std::shared_ptr<ActivityController> registry() const;

    bool hasCanceled_ = false;
    std::optional<std::string> statusNote_;
    bool isRemoved_ = false;
    std::string displayTitle_;
    Progress working_;
    Progress displayed_;
    std::optional<Clock::Uptime> lastProgressCommit; // absent: never, so the first commit publishes
    std::shared_ptr<Operation> pendingProgressFlush;
    std::weak_ptr<ActivityItemCancelProtocol> cancelTarget;
    CancelFunc cancelFunc;
    bool didAutoShowController_ = false;
    // Held weakly: the registry holds its items.
    std::weak_ptr<ActivityController> controller;
    ChangeObservers observers;
};

} // namespace tarnivo

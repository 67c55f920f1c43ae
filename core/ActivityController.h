#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/ActivityItem.h"
#include "core/ChangeObservers.h"
#include "core/Operation.h"
#include "core/Uuid.h"

namespace tarnivo {

// The registry of running operations, on the main thread. Items register at their first save and
// leave when their owner removes them. Observers learn of changes two ways: the change callbacks of
// `items`, and the notification StatusChangedNotification (main queue, no object), coalesced to one
// per 250 ms plus one at each removal. Items that ask for it open the Activity window when still
// running 2 s after they arrived; the window closes again when the item that opened it ends last.
class ActivityController : public std::enable_shared_from_this<ActivityController> {
  public:
    static constexpr const char* StatusChangedNotification = "ActivityItem.StatusChangedNotification";
    // One per program: the Activity window lists every background task of the process.
    static std::shared_ptr<ActivityController> shared();
    // A registry of its own (tests); items reach it through ActivityItem::create's `controller`.
    static std::shared_ptr<ActivityController> make();

    // What the registry asks of the Activity window (supplied by the user interface; nothing without one).
    struct WindowHooks {
        // Shows the window; answers true when it was not visible before.
        std::function<bool(bool orderFrontIfAlreadyOpen)> show;
        std::function<void()> close;
    };
    void setWindowHooks(WindowHooks hooks) { windowHooks = std::move(hooks); }

    // Return at once (any thread); the work runs on the main queue in the order of the calls.
    void save(std::shared_ptr<ActivityItem> item);
    void remove(std::shared_ptr<ActivityItem> item);

    // Main thread only from here on.
    // The registered items in the order they arrived.
    const std::vector<std::shared_ptr<ActivityItem>>& items() const { return items_; }
    // The first registered item whose parent is `parent`.
    std::shared_ptr<ActivityItem> isActivityForID(const Uuid& parent) const;

    bool windowClosedManually() const { return windowClosedManually_; }
    // The Activity window reports the user's closing (true) and its showing (false).
    void setWindowClosedManually(bool closed) { windowClosedManually_ = closed; }

    void scheduleUpdate();
    void postStatusChangedNotification();

    // Told after `items` changed.
    ChangeObservers::ID addItemsObserver(std::function<void()> callback)
    {
        return observers.add(std::move(callback));
    }
    void removeItemsObserver(ChangeObservers::ID id) { observers.remove(id); }

  private:
    ActivityController() = default;
    void registerItem(const std::shared_ptr<ActivityItem>& item);
    void unregisterItem(const std::shared_ptr<ActivityItem>& item);
    void autoShow(const std::shared_ptr<ActivityItem>& item);
    bool holds(const Uuid& id) const;

    std::vector<std::shared_ptr<ActivityItem>> items_;
    std::shared_ptr<Operation> updateTask; // the pending coalesced update
    bool windowClosedManually_ = true;
    WindowHooks windowHooks;
    ChangeObservers observers;
};

} // namespace tarnivo

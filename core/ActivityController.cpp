#include "core/ActivityController.h"

#include <algorithm>

#include "core/GCDAdditions.h"
#include "core/MainQueue.h"
#include "core/NotificationCenter.h"

namespace tarnivo {

namespace {

constexpr double updateInterval = 0.25; // seconds
constexpr double autoShowDelay = 2.0;

} // namespace

std::shared_ptr<ActivityController> ActivityController::shared()
{
    static auto* instance = new std::shared_ptr<ActivityController>(make()); // kept for the process
    return *instance;
}

std::shared_ptr<ActivityController> ActivityController::make()
{
    return std::shared_ptr<ActivityController>(new ActivityController);
}

bool ActivityController::holds(const Uuid& id) const
{
    return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item->id == id; });
}

void ActivityController::save(std::shared_ptr<ActivityItem> item)
{
    MainQueue::post([weak = weak_from_this(), item = std::move(item)] {
        if (auto self = weak.lock())
            self->registerItem(item);
    });
}

void ActivityController::remove(std::shared_ptr<ActivityItem> item)
{
    MainQueue::post([weak = weak_from_this(), item = std::move(item)] {
        if (auto self = weak.lock())
            self->unregisterItem(item);
    });
}

void ActivityController::registerItem(const std::shared_ptr<ActivityItem>& item)
{
    if (item->isRemoved_)
        return;
    if (holds(item->id)) {
        scheduleUpdate();
        return;
    }
    items_.push_back(item);
    observers.notify();
    if (item->autoShowWindow) {
        GCDAdditions::perform(autoShowDelay, std::nullopt, [weak = weak_from_this(), item] {
            if (auto self = weak.lock())
                self->autoShow(item);
        });
    }
    scheduleUpdate();
    windowClosedManually_ = false;
}

void ActivityController::autoShow(const std::shared_ptr<ActivityItem>& item)
{
    if (windowClosedManually_ || !holds(item->id) || !windowHooks.show)
        return;
    if (windowHooks.show(false))
        item->didAutoShowController_ = true;
}

void ActivityController::unregisterItem(const std::shared_ptr<ActivityItem>& item)
{
    item->isRemoved_ = true;
    auto removed = std::erase_if(items_, [&](const auto& registered) { return registered->id == item->id; });
    if (removed)
        observers.notify();
    if (item->didAutoShowController_ && items_.empty() && windowHooks.close)
        windowHooks.close();
    postStatusChangedNotification();
    scheduleUpdate();
}

std::shared_ptr<ActivityItem> ActivityController::isActivityForID(const Uuid& parent) const
{
    auto it =
        std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item->parent == parent; });
    return it == items_.end() ? nullptr : *it;
}

void ActivityController::scheduleUpdate()
{
    std::weak_ptr<ActivityController> weak = weak_from_this();
    if (items_.empty()) {
        if (auto task = std::exchange(updateTask, nullptr)) {
            // A cancelled wait ends at once, and the update still posts its notice.
            task->cancel();
            MainQueue::post([weak] {
                if (auto self = weak.lock())
                    self->postStatusChangedNotification();
            });
        }
        return;
    }
    if (updateTask)
        return; // the pending update covers this change
    updateTask = GCDAdditions::perform(updateInterval, std::nullopt, [weak] {
        if (auto self = weak.lock()) {
            self->updateTask.reset();
            self->postStatusChangedNotification();
        }
    });
}

void ActivityController::postStatusChangedNotification()
{
    MainQueue::post([] { NotificationCenter::defaultCenter().post(StatusChangedNotification); });
}

} // namespace tarnivo

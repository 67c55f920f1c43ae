/*
 * Matches each posted notification against the registered observers by name and sender. post()
 * collects the matching entries under the lock, then calls or queues them without it. Entries are
 * shared, so one that removeObserver() erases stays alive while a running post() or a queued
 * delivery still holds it.
 */
#include "core/NotificationCenter.h"

#include <algorithm>
#include <atomic>

#include "core/MainQueue.h"

namespace tarnivo {

struct NotificationCenter::Entry {
    ObserverID id;
    std::string name;
    const void* object;
    Delivery delivery;
    Callback callback;
    // Read without the lock just before each call, so a removal also reaches entries that post()
    // has already collected.
    std::atomic<bool> removed{false};
};

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = new NotificationCenter; // lives for the process
    return *center;
}

NotificationCenter::ObserverID NotificationCenter::addObserver(std::string name, Callback callback,
                                                               Delivery delivery, const void* object)
{
    auto entry = std::make_shared<Entry>();
    entry->name = std::move(name);
    entry->object = object;
    entry->delivery = delivery;
    entry->callback = std::move(callback);
    return lock.exclusive([&] {
        // Numbering and appending under one lock keeps ids unique and the entries in registration
        // order.
        entry->id = nextID++;
        entries.push_back(entry);
        return entry->id;
    });
}

void NotificationCenter::removeObserver(ObserverID id)
{
    lock.exclusive([&] {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->id == id; });
        if (it != entries.end()) {
            (*it)->removed = true;
            entries.erase(it);
        }
    });
}

void NotificationCenter::post(const Notification& notification)
{
    // Callbacks run outside the lock, so they may add or remove observers and post again.
    auto matching = lock.exclusive([&] {
        // An entry with a null object matches any sender; one registered for A skips posts from B
        // and posts without a sender.
        std::vector<std::shared_ptr<Entry>> found;
        for (const auto& e : entries)
            if (e->name == notification.name && (!e->object || e->object == notification.object))
                found.push_back(e);
        return found;
    });
    for (const auto& e : matching) {
        if (e->delivery == Delivery::postingThread) {
            if (!e->removed)
                e->callback(notification);
        } else {
            // Captures the notification by value, since the caller's may be gone when the main
            // queue runs this.
            MainQueue::post([e, notification] {
                if (!e->removed)
                    e->callback(notification);
            });
        }
    }
}

void NotificationCenter::post(std::string name, const void* object)
{
    post(Notification{std::move(name), object, {}});
}

} // namespace tarnivo

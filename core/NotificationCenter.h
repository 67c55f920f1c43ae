#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Lock.h"

namespace tarnivo {

// One in-process notification. `object` names the sender by identity only (nullptr: none).
struct Notification {
    std::string name;
    const void* object = nullptr;
    std::map<std::string, std::any> userInfo;
};

// In-process notifications by name. Observers are called either on the posting thread, before
// post() returns, or later on the main queue. Any thread may add, remove and post.
class NotificationCenter {
  public:
    enum class Delivery {
        postingThread, // synchronously, inside post()
        mainQueue,     // asynchronously through MainQueue::post
    };
    using ObserverID = std::uint64_t;
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide center ("the default notification center").
    static NotificationCenter& defaultCenter();

    // `object` filters by sender: nullptr observes every sender.
    ObserverID addObserver(std::string name, Callback callback, Delivery delivery = Delivery::postingThread,
                           const void* object = nullptr);
    // After this returns the callback is not called again (a main-queue delivery still pending is dropped).
    void removeObserver(ObserverID id);

    void post(const Notification& notification);
    void post(std::string name, const void* object = nullptr);

  private:
    struct Entry;
    Lock lock;
    ObserverID nextID = 1;
    std::vector<std::shared_ptr<Entry>> entries;
};

} // namespace tarnivo

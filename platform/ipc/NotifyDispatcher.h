#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Uuid.h"
#include "platform/ipc/NotifyChannel.h"

namespace tarnivo {

// Receives posts of a NotifyChannel on one thread of its own (an epoll loop named
// "NotifyDispatcher"): registrations, cancellations and every handler call run there, in order.
// Registering holds one listener slot of the name until it is unregistered; the owner unregisters
// every key before dropping the dispatcher.
class NotifyDispatcher {
  public:
    using Handler = std::function<void(const std::string& name)>;
    // Told every non-zero status of a registration.
    using ErrorHandler = std::function<void(std::uint32_t status)>;

    explicit NotifyDispatcher(std::shared_ptr<NotifyChannel> channel, ErrorHandler error = {});
    ~NotifyDispatcher();
    NotifyDispatcher(const NotifyDispatcher&) = delete;
    NotifyDispatcher& operator=(const NotifyDispatcher&) = delete;

    const Uuid id;

    // Both return at once; the work happens on the dispatcher's thread. A second registration of a
    // key replaces the first.
    void registerForKey(const std::string& key, Handler handler);
    void unregister(const std::string& key);
    // Returns after everything queued before it has run (never from a handler).
    void sync();

  private:
    struct Registration {
        int slot = -1;
        int descriptor = -1;
        Handler handler;
    };
    void perform(std::function<void()> work);
    void loop();
    void dropRegistration(const std::string& key);

    std::shared_ptr<NotifyChannel> channel;
    ErrorHandler error;
    int epoll = -1;
    int wake = -1;
    std::mutex mutex;
    std::vector<std::function<void()>> queued;
    bool stopping = false;
    std::map<std::string, Registration> keysAndTokens; // dispatcher thread only
    std::thread thread;
};

} // namespace tarnivo

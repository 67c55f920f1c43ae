#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDBusConnection>

namespace tarnivo {

// Notifications between the application's processes, by name ("com.vantrelle.FindPreferencesChanged"):
// a signal on the session bus that every process of the session may observe. Main thread.
class DistributedNotificationCenter {
  public:
    explicit DistributedNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus());
    ~DistributedNotificationCenter();
    static DistributedNotificationCenter& defaultCenter();

    // Sends the notification without object or user information; false without a bus.
    bool post(const std::string& name);
    // Calls `handler` on the main thread at every notification of that name, also this process's own.
    bool addObserver(const std::string& name, std::function<void()> handler);

  private:
    class Receiver;
    QDBusConnection bus;
    std::unique_ptr<Receiver> receiver;
};

} // namespace tarnivo

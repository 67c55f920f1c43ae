#pragma once

#include <QDBusConnection>

#include "companion/Companion.h"
#include "core/ui/DistributedNotificationCenter.h"

namespace tarnivo {

// The application over the session bus: running while it owns "com.vantrelle.Tarnivo", which serves
// org.freedesktop.Application; the request is the distributed notification, sent before the activation
// on the same connection so that it arrives first.
class BusApplicationLink final : public ApplicationLink {
  public:
    explicit BusApplicationLink(QDBusConnection bus = QDBusConnection::sessionBus());

    bool isRunning() override;
    void postEnsureQueryWindowIsOpen() override;
    void activate() override;
    std::optional<std::string> launch(const std::filesystem::path& program) override;

  private:
    QDBusConnection bus;
    DistributedNotificationCenter notifications;
};

} // namespace tarnivo

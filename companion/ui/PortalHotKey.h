#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDBusConnection>

#include "companion/Companion.h"

namespace tarnivo {

// The hot key through the desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts):
// a session of its own per binding, with the one shortcut "bring-to-front" offered with the stored
// key as its preferred trigger; the desktop may let the user confirm or change it. Unbinding closes
// the session. Main thread.
class PortalHotKey final : public HotKeyBinder {
  public:
    // Whether the bus has a portal that serves GlobalShortcuts.
    static bool isOffered(QDBusConnection bus);

    explicit PortalHotKey(QDBusConnection bus);
    ~PortalHotKey() override;

    // Asks for the shortcut; true once asked (the portal answers later, and a refusal is logged).
    bool bind(const HotKey& key, std::function<void()> pressed) override;
    void unbind() override;

  private:
    class Receiver;
    QDBusConnection bus;
    std::unique_ptr<Receiver> receiver;
};

} // namespace tarnivo

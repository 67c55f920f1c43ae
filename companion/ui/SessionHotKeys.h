#pragma once

#include <memory>

#include <QDBusConnection>

#include "companion/Companion.h"

namespace tarnivo::SessionHotKeys {

// The session's way to a global hot key: the desktop's GlobalShortcuts portal where the session offers
// it, else a key grab on the X server, else none (a Wayland session without the portal): then every
// bind logs that there is no hot key and fails.
std::unique_ptr<HotKeyBinder> make(QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace tarnivo::SessionHotKeys

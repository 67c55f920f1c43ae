#pragma once

#include "companion/Companion.h"

namespace tarnivo {

// The tray icon as the desktop's status notifier (QSystemTrayIcon): the application's icon, no menu;
// a click calls the action.
class TrayStatusItems final : public StatusItemHost {
  public:
    std::unique_ptr<StatusItem> makeItem(std::function<void()> clicked) override;
};

} // namespace tarnivo

#pragma once

#include <QIcon>

#include "sidebar/SidebarNode.h"

namespace tarnivo {

// The icon of a sidebar entry, a menu item or a table row: a symbol from the icon theme (or the one we
// ship), or the icon of a file's type.
QIcon sidebarIcon(const SidebarImage& image);
QIcon symbolIcon(const std::string& symbol);

} // namespace tarnivo

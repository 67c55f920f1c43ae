#pragma once

#include "app/SettingsWindow.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {

// The composition root: the libraries below app make no real service of a library above them; each
// takes what it needs of the rest of the program from an environment or a services value whose default
// is inert. The launch hands the caches' process-wide services theirs here (`install`), once, on the main
// thread, before any cache build; `tarnivo_main.cpp` starts the query windows' environment from
// `queryWindows` and hands it down.
namespace AppServices {
void install();
// What the query windows take of the rest of the program (the Settings window their history hint opens
// is made with `settings`); the composition root adds its own parts.
QueryWindowController::Environment queryWindows(std::shared_ptr<const SettingsWindow::Environment> settings);
} // namespace AppServices

} // namespace tarnivo

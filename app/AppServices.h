#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "app/SettingsWindow.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {

struct ContentIndexServices;
class ScrivletXPC;

// The composition root: the libraries below app make no real service of a library above them; each
// takes what it needs of the rest of the program from an environment or a services value whose default
// is inert. `tarnivo_main.cpp` starts the query windows' environment and the caches' services from these,
// once, on the main thread, before any cache build or window is made, and hands them down.
namespace AppServices {
// What the query windows take of the rest of the program (the Settings window their history hint opens
// is made with `settings`); the composition root adds its own parts.
QueryWindowController::Environment queryWindows(std::shared_ptr<const SettingsWindow::Environment> settings);
// The caches' services: builds pause while a search runs or new rows wait for their checks, read words
// through `extraction` (none: no file's words) and show their errors in the error alert; `launchDate` is
// when the program started.
std::shared_ptr<ContentIndexServices>
cacheServices(std::shared_ptr<ScrivletXPC> extraction,
              std::optional<std::chrono::system_clock::time_point> launchDate = std::nullopt);
} // namespace AppServices

} // namespace tarnivo

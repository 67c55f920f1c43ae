#pragma once

#include <memory>

#include "app/AppDelegate.h"
#include "app/TNScriptRunner.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {

// The shell's reach into the application's query windows. Main thread.
namespace QueryWindows {

// Activation and "tarnivo:" requests on the window controllers; new windows are made with `environment`.
QueryWindowAccess access(std::shared_ptr<const QueryWindowController::Environment> environment);

// The debug script's target: the last opened query window that is still open, else the main query
// window (a new one when none is open).
std::shared_ptr<DebugScriptWindow>
targetWindowContentController(const std::shared_ptr<const QueryWindowController::Environment>& environment);

} // namespace QueryWindows

} // namespace tarnivo

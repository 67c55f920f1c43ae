#pragma once

#include <memory>

#include "app/AppDelegate.h"
#include "app/TNScriptRunner.h"

namespace tarnivo {

// The shell's reach into the application's query windows. Main thread.
namespace QueryWindows {

// Activation and "tarnivo:" requests on the window controllers.
QueryWindowAccess access();

// The debug script's target: the last opened query window that is still open, else the main query
// window (a new one when none is open).
std::shared_ptr<DebugScriptWindow> targetWindowContentController();

} // namespace QueryWindows

} // namespace tarnivo

#pragma once

#include "core/Error.h"
#include "core/GMTrace.h"
#include "core/SourceLocation.h"

namespace tarnivo::GuruMeditation {

// Shows `error` in an alert on the main thread, later; callable from any thread. Its "Copy Details
// To Clipboard" button puts the report of errorToDetailedString() on the clipboard and logs it;
// "OK", the default button (Return), only closes it. A user cancellation shows nothing.
void showErrorAlert(const Error& error, GMTrace& trace = GMTrace::shared(),
                    SourceLocation where = SourceLocation::current());

} // namespace tarnivo::GuruMeditation

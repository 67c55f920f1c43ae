#pragma once

#include <source_location>

#include "core/Error.h"
#include "core/GMTrace.h"

namespace tarnivo::GuruMeditation {

// Shows `error` in an alert on the main thread, later; callable from any thread. Its "Copy Details
// To Clipboard" button puts the report of errorToDetailedString() on the clipboard and logs it;
// "OK" only closes it. A user cancellation shows nothing.
void showErrorAlert(const Error& error, GMTrace& trace = GMTrace::shared(),
                    std::source_location where = std::source_location::current());

} // namespace tarnivo::GuruMeditation

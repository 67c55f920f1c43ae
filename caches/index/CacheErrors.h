#pragma once

#include "core/Error.h"

namespace tarnivo {

// The error alert of the caches' work; user cancellations show nothing.
void showCacheErrorAlert(const Error& error);

} // namespace tarnivo

#pragma once

#include "results/Deletor.h"

namespace tarnivo::DeletionAlerts {

// The Deletor's Qt side: its confirmation as a critical alert ("Delete Immediately", drawn as the
// destructive choice, then "Cancel", which Return and Escape give) and a failure in the error alert. The deleting
// itself shows in the Activity window, whose item stops it before the next file.
Deletor::Environment environment();

} // namespace tarnivo::DeletionAlerts

#pragma once

#include "core/DefaultsStore.h"
#include "platform/net/TNServer.h"

namespace tarnivo {

// Listens while "allowNetworkSearches" is on and stops while it is off (off unless the user turned it on);
// answers whether the server listens. Main thread.
bool followNetworkSearchesSetting(TNServer& server,
                                  const DefaultsStore& defaults = DefaultsStore::standard());

} // namespace tarnivo

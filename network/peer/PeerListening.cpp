/*
 * Brings the server in line with the setting; a nonzero port() marks it as listening, so a
 * repeated call does not start it twice.
 */
#include "network/peer/PeerListening.h"

#include "core/Preferences.h"

namespace tarnivo {

bool followNetworkSearchesSetting(TNServer& server, const DefaultsStore& defaults)
{
    bool allowed = Preferences::boolValue(Preferences::Keys::allowNetworkSearches, defaults);
    if (!allowed)
        server.stopListening();
    else if (server.port() == 0)
        server.startListening();
    return server.port() != 0;
}

} // namespace tarnivo

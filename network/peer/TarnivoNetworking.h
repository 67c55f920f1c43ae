#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "core/DefaultsStore.h"
#include "core/NotificationCenter.h"
#include "network/peer/NetworkRequestChannel.h"
#include "network/peer/PeerAuthorization.h"
#include "platform/net/ComputerName.h"
#include "platform/net/TNServer.h"

namespace tarnivo {

// The one owner of the peer search service: this computer's lasting peer identity, the listener and its
// advertisement while "allowNetworkSearches" is on, the channels of accepted connections and the route
// table. Main thread.
class TarnivoNetworking final : public TNServerDelegate,
                                public std::enable_shared_from_this<TarnivoNetworking> {
  public:
    static constexpr std::string_view serviceType = "_tarnivo._tcp";
    static constexpr std::string_view localPeerIDKey = "localPeerID.TN";
    // Posted by whoever changes "allowNetworkSearches".
    static constexpr std::string_view onOffNotification = "BonjourBroadcast.OnOffPreferenceDidChange";
    // Posted through the parameters' centre after the listener followed its switch or a link came or
    // went: what statusText says may have changed.
    static constexpr std::string_view statusNotification = "TarnivoNetworking.StatusDidChange";

    struct Parameters {
        PeerAuthorization::Environment services;
        TNNetwork::Parameters transport; // with the key of TNNetwork::transportKey() when it has none
        std::shared_ptr<ServiceAdvertiser> advertiser = avahiServiceAdvertiser();
        NotificationCenter* notifications = &NotificationCenter::defaultCenter();
        // The name a new identity is made with.
        std::function<std::string()> computerName = [] { return ComputerName::computerName(); };
    };

    // Absent until startup().
    static inline std::shared_ptr<TarnivoNetworking> shared;

    // Makes the owner, fills the route table and applies the setting, in one turn of the main queue.
    static void startup(Parameters parameters);

    explicit TarnivoNetworking(Parameters parameters);
    ~TarnivoNetworking() override;

    const TNPeerID& localPeerID() const { return listener->localPeer; }
    // The port listened on; 0 while the service is off.
    std::uint16_t port() const { return listener->port(); }
    const std::vector<std::shared_ptr<NetworkRequestChannel>>& incomingConnections() const
    {
        return incoming;
    }

    // Listens and advertises while the setting is on; stops both while it is off.
    void preferencesDidChangeNotification();
    void removeIncomingConnection(const std::shared_ptr<NetworkRequestChannel>& channel);
    // Disconnects every channel; the service stays advertised.
    void disconnectAllActiveConnections();
    // The settings pane's status line: whether and where the service listens, under which name, and its
    // devices.
    std::string statusText(bool anyPairedDevices) const;

    void server(const std::shared_ptr<TNServer>& server,
                const std::shared_ptr<TNConnection>& didAccept) override;
    void server(const std::shared_ptr<TNServer>&, const Error&) override {}

  private:
    DefaultsStore& defaults() const;
    void statusMayHaveChanged();

    Parameters parameters;
    std::shared_ptr<TNServer> listener;
    std::vector<std::shared_ptr<NetworkRequestChannel>> incoming;
    NotificationCenter::ObserverID observer = 0;
};

// This computer's peer identity: the one stored under "localPeerID.TN", or a new one stored there (named by
// the computer's name, or the process number without one).
TNPeerID loadOrMakeLocalPeerID(DefaultsStore& defaults, const std::function<std::string()>& computerName);

} // namespace tarnivo

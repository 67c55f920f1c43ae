/*
 * Runs the peer service from one shared owner. Startup builds the owner, fills the route table,
 * then applies the on/off setting, which starts or stops the listener. Each accepted connection
 * becomes a channel kept in the incoming list until it closes or all are disconnected, and these
 * changes post the status notification.
 */
#include "network/peer/TarnivoNetworking.h"

#include "core/LogFunc.h"
#include "core/Preferences.h"
#include "network/peer/PeerFileServices.h"
#include "network/peer/PeerListening.h"

#include <unistd.h>

namespace tarnivo {

TNPeerID loadOrMakeLocalPeerID(DefaultsStore& defaults, const std::function<std::string()>& computerName)
{
    if (auto stored = defaults.data(TarnivoNetworking::localPeerIDKey)) {
        // With exceptions turned off, broken JSON gives a discarded value instead of throwing. If
        // no peer can be read from it, a new identity is made and overwrites the stored one.
        auto json = nlohmann::json::parse(stored->begin(), stored->end(), nullptr, false);
        if (auto peer = TNPeerID::fromJsonObject(json))
            return *peer;
    }
    std::string name = computerName();
    if (name.empty())
        name = std::to_string(getpid());
    TNPeerID peer(name);
    std::string bytes = peer.toJsonObject().dump();
    defaults.setData(TarnivoNetworking::localPeerIDKey, DefaultsData(bytes.begin(), bytes.end()));
    return peer;
}

void TarnivoNetworking::startup(Parameters parameters)
{
    shared = std::make_shared<TarnivoNetworking>(std::move(parameters));
    auto environment = std::make_shared<const PeerAuthorization::Environment>(shared->parameters.services);
    std::map<std::string, NetworkRequestChannel::Handler, std::less<>> routes =
        PeerAuthorization::routes(environment);
    // merge moves over only paths not yet present, so on an equal path authorization routes win
    // over search routes, and those over file routes.
    routes.merge(SearchManagerForNetworks::routes());
    routes.merge(PeerFileServices::routes(environment));
    NetworkRequestChannel::routeMaps = std::move(routes);
    // The delegate is set here because no shared pointer to the owner exists while its constructor
    // runs. The setting comes last, so that routes and delegate are in place before the listener
    // can accept anyone.
    shared->listener->delegate = shared;
    shared->preferencesDidChangeNotification();
}

TarnivoNetworking::TarnivoNetworking(Parameters p) : parameters(std::move(p))
{
    // Must come before the listener is made, which is given these transport parameters.
    if (parameters.transport.key.empty())
        parameters.transport.key = TNNetwork::transportKey(defaults());
    listener =
        std::make_shared<TNServer>(loadOrMakeLocalPeerID(defaults(), parameters.computerName),
                                   std::string(serviceType), parameters.transport, parameters.advertiser);
    // The handler holds a plain this pointer, so the destructor has to remove the observer.
    observer = parameters.notifications->addObserver(
        std::string(onOffNotification), [this](const Notification&) { preferencesDidChangeNotification(); },
        NotificationCenter::Delivery::postingThread);
}

TarnivoNetworking::~TarnivoNetworking()
{
    parameters.notifications->removeObserver(observer);
    listener->stopListening();
}

DefaultsStore& TarnivoNetworking::defaults() const
{
    return parameters.services.defaults ? *parameters.services.defaults : DefaultsStore::standard();
}

void TarnivoNetworking::preferencesDidChangeNotification()
{
    followNetworkSearchesSetting(*listener, defaults());
    statusMayHaveChanged();
}

void TarnivoNetworking::statusMayHaveChanged()
{
    parameters.notifications->post(std::string(statusNotification));
}

void TarnivoNetworking::removeIncomingConnection(const std::shared_ptr<NetworkRequestChannel>& channel)
{
    // A channel no longer in the list, for instance after all were disconnected and cleared, posts
    // no status change.
    if (std::erase(incoming, channel) > 0)
        statusMayHaveChanged();
}

void TarnivoNetworking::disconnectAllActiveConnections()
{
    for (const auto& channel : incoming)
        channel->disconnect();
    incoming.clear();
    statusMayHaveChanged();
}

std::string TarnivoNetworking::statusText(bool anyPairedDevices) const
{
    if (!defaults().boolValue("allowNetworkSearches"))
        return "Off";
    // The setting can be on while the port is 0, so the two are reported apart.
    if (port() == 0)
        return "On, but not listening: no port could be opened";
    const std::size_t connected = incomingConnections().size();
    return "On: listening on port " + std::to_string(port()) + " of every network address as \u201c" +
           localPeerID().displayName + "\u201d; " +
           (anyPairedDevices ? "devices are paired" : "no device is paired") + ", " +
           std::to_string(connected) + (connected == 1 ? " connection" : " connections");
}

void TarnivoNetworking::server(const std::shared_ptr<TNServer>&,
                               const std::shared_ptr<TNConnection>& didAccept)
{
    auto channel = NetworkRequestChannel::accepted(didAccept);
    incoming.push_back(channel);
    // The weak pointer avoids a cycle: the owner holds the channel, the channel its delegate, and
    // the delegate this callback. Once the owner is gone, a closing channel has no list to leave.
    channel->delegate = std::make_unique<ServerConnectionObserver>(
        channel, [weak = weak_from_this()](const std::shared_ptr<NetworkRequestChannel>& closed) {
            if (auto self = weak.lock())
                self->removeIncomingConnection(closed);
        });
    statusMayHaveChanged();
    LogFunc("");
}

} // namespace tarnivo

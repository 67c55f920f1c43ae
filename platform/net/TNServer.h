#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Error.h"
#include "platform/net/ServiceAdvertiser.h"
#include "platform/net/TNConnection.h"
#include "platform/net/TNNetwork.h"

namespace tarnivo {

class TNServer;

// The listener's events, on the main queue.
class TNServerDelegate {
  public:
    virtual ~TNServerDelegate() = default;
    // A new connection, not yet started.
    virtual void server(const std::shared_ptr<TNServer>& server,
                        const std::shared_ptr<TNConnection>& didAccept) = 0;
    virtual void server(const std::shared_ptr<TNServer>& server, const Error& didNotStartListening) = 0;
};

// The peer listener: a TCP port of its own, TLS-PSK and WebSocket on every accepted link, advertised by
// DNS-SD under the local peer's display name. Start and stop on the main thread.
class TNServer : public std::enable_shared_from_this<TNServer> {
  public:
    class Listener;

    TNServer(TNPeerID peer, std::string serviceType, TNNetwork::Parameters parameters,
             std::shared_ptr<ServiceAdvertiser> advertiser = avahiServiceAdvertiser());
    ~TNServer();

    std::weak_ptr<TNServerDelegate> delegate;
    const TNPeerID localPeer;
    const std::string serviceType;

    // Replaces a running listener; `port` 0 takes any free one. A failure to advertise is logged and
    // the listener goes on serving.
    void startListening(std::uint16_t port = 0);
    void stopListening();
    // The port listened on; 0 when not listening.
    std::uint16_t port() const { return port_.load(); }

  private:
    void accept(std::shared_ptr<Listener> listener);
    void notListening(Error error);

    TNNetwork::Parameters parameters;
    std::shared_ptr<ServiceAdvertiser> advertiser;
    std::shared_ptr<Listener> listener;
    std::unique_ptr<ServiceAdvertisement> advertisement;
    std::atomic<std::uint16_t> port_{0};
};

} // namespace tarnivo

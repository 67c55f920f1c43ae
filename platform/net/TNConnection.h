#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Error.h"
#include "core/Locked.h"
#include "platform/net/TNControl.h"
#include "platform/net/TNPeerID.h"
#include "platform/net/TNProgress.h"

namespace tarnivo {

class TNConnection;

// A connection's events, all on the main queue.
class TNConnectionDelegate {
  public:
    virtual ~TNConnectionDelegate() = default;
    virtual void connection(const std::shared_ptr<TNConnection>& connection, TNSessionState didChange) = 0;
    // The payload of one payload message, its kind byte removed.
    virtual void connection(const std::shared_ptr<TNConnection>& connection,
                            const std::string& didReceive) = 0;
    virtual void connectionDidStartReceivingResource(const std::shared_ptr<TNConnection>& connection,
                                                     const std::string& withName,
                                                     const std::shared_ptr<TNProgress>& with) = 0;
    // `at` is absent when `withError` is present. The file is removed when this call returns: a delegate
    // that keeps it moves it away.
    virtual void connectionDidFinishReceivingResource(const std::shared_ptr<TNConnection>& connection,
                                                      const std::string& withName,
                                                      const std::optional<std::filesystem::path>& at,
                                                      const std::optional<Error>& withError) = 0;
};

// One peer link over TLS-PSK and WebSocket: the hello exchange, payload messages behind a kind byte and
// resources in chunks. All its network work runs on a strand of its own on the network I/O context (its
// transport queue), one event at a time; start(), disconnect() and the sends may be called from any
// thread and are carried out there in the order they were called.
class TNConnection : public std::enable_shared_from_this<TNConnection> {
  public:
    using Completion = std::function<void(std::optional<Error>)>;
    class Link; // the live platform connection
    struct IncomingResource;

    static constexpr std::size_t resourceChunkSize = 65536;

    TNConnection(std::shared_ptr<Link> accepting, TNPeerID localPeer);
    ~TNConnection();

    // Set before start(); called on the main queue.
    std::weak_ptr<TNConnectionDelegate> delegate;
    const TNPeerID localPeer;
    const std::string endpointDescription;

    std::optional<TNPeerID> remotePeer() const { return remotePeer_.value(); }
    TNSessionState state() const { return state_.load(); }

    void start();
    void disconnect();
    // Resources are received only from here on (once the peer has authorized); before, their messages
    // are ignored.
    void acceptResources() { acceptsResources = true; }
    void send(std::string payload);
    // `completion` runs on the transport queue once the message was handed to the system, or failed.
    void sendBinary(std::uint8_t tag, std::string payload, Completion completion);
    // Reads the first chunk now; none (and `completion` at once, on this thread) when the file cannot be
    // opened. `completion` otherwise runs on the main queue.
    std::shared_ptr<TNProgress> sendResource(const std::filesystem::path& at, const std::string& withName,
                                             Completion completion);

  private:
    struct OutgoingResource;

    // On the transport queue.
    void begin();
    void emitState(TNSessionState state);
    void teardown(std::optional<Error> why);
    void sendHello();
    void maybeEmitConnected();
    void sendControl(const TNControl& control);
    void sendRaw(std::string bytes, bool text, Completion completion);
    void writeNext();
    void receiveNextMessage();
    void handleControl(const std::string& bytes);
    void handleBinary(std::string bytes);
    void sendNextResourceChunk(std::shared_ptr<OutgoingResource> resource, std::optional<std::string> chunk);
    void beginIncomingResource(const std::string& name, std::int64_t size);
    void appendIncomingResourceChunk(const std::string& bytes);
    void finishIncomingResource(const std::optional<std::string>& errorMessage);
    template <typename F> void onQueue(F&& work);
    template <typename F> void toDelegate(F&& call);

    std::shared_ptr<Link> link; // transport queue only from start() on
    std::atomic<TNSessionState> state_{TNSessionState::notConnected};
    Locked<std::optional<TNPeerID>> remotePeer_;
    bool started = false;
    bool isReady = false;
    bool helloReceived = false;
    bool live = false; // the link is the connection: false before begin() and after teardown
    std::atomic<bool> acceptsResources{false};
    std::shared_ptr<IncomingResource> incomingResource;
};

} // namespace tarnivo

#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "platform/net/TNConnection.h"

namespace tarnivo {

// What a channel tells its owner, on the main thread.
class NetworkRequestChannelDelegate {
  public:
    virtual ~NetworkRequestChannelDelegate() = default;
    virtual void stateChanged(TNSessionState state) = 0;
    virtual void fileDownloadProgress(const std::shared_ptr<TNProgress>& progress) = 0;
    // The end of a transfer either way: `file` is the received file, absent for a sent one and on failure;
    // it is removed when this call returns.
    virtual void fileDownloadComplete(const std::optional<Error>& error,
                                      const std::optional<std::filesystem::path>& file) = 0;
};

// The peer protocol's endpoint over one connection: every payload message is one JSON request, dispatched
// by its "ROUTE" through `routeMaps` on the main thread, and answered with the handler's reply. Channels
// are compared and hashed by identity (as shared pointers), so they key the per-connection tables.
class NetworkRequestChannel : public TNConnectionDelegate,
                              public std::enable_shared_from_this<NetworkRequestChannel> {
  public:
    // The channel the request came on, the whole request's bytes and its "ID"; returns the reply's bytes.
    using Handler = std::function<std::string(const std::shared_ptr<NetworkRequestChannel>& channel,
                                              std::string_view r, const std::string& requestID)>;
    // Filled once at start-up, before the listener runs; read on the main thread only.
    static std::map<std::string, Handler, std::less<>> routeMaps;

    // Takes an accepted connection that has not been started, becomes its delegate and starts it.
    static std::shared_ptr<NetworkRequestChannel> accepted(std::shared_ptr<TNConnection> connection);

    TNSessionState sessionState() const { return sessionState_; }
    const TNPeerID& remotePeer() const { return remotePeer_; }
    const std::shared_ptr<TNConnection>& session() const { return session_; }

    std::unique_ptr<NetworkRequestChannelDelegate> delegate;

    void sendFile(const std::filesystem::path& atURL);
    void disconnect();

    void connection(const std::shared_ptr<TNConnection>& connection, TNSessionState didChange) override;
    void connection(const std::shared_ptr<TNConnection>& connection, const std::string& didReceive) override;
    void connectionDidStartReceivingResource(const std::shared_ptr<TNConnection>& connection,
                                             const std::string& withName,
                                             const std::shared_ptr<TNProgress>& with) override;
    void connectionDidFinishReceivingResource(const std::shared_ptr<TNConnection>& connection,
                                              const std::string& withName,
                                              const std::optional<std::filesystem::path>& at,
                                              const std::optional<Error>& withError) override;

    explicit NetworkRequestChannel(std::shared_ptr<TNConnection> connection);
    // A channel that goes away takes its link with it.
    ~NetworkRequestChannel() override;

  private:
    void dispatch(const std::string& message);

    TNSessionState sessionState_ = TNSessionState::notConnected;
    TNPeerID remotePeer_;
    std::shared_ptr<TNConnection> session_;
};

} // namespace tarnivo

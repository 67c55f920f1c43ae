#include "network/peer/NetworkRequestChannel.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "network/peer/PeerCoding.h"

namespace tarnivo {

std::map<std::string, NetworkRequestChannel::Handler, std::less<>> NetworkRequestChannel::routeMaps;

NetworkRequestChannel::NetworkRequestChannel(std::shared_ptr<TNConnection> connection)
    : remotePeer_(connection->endpointDescription), session_(std::move(connection))
{
}

NetworkRequestChannel::~NetworkRequestChannel()
{
    session_->disconnect();
}

std::shared_ptr<NetworkRequestChannel>
NetworkRequestChannel::accepted(std::shared_ptr<TNConnection> connection)
{
    auto channel = std::make_shared<NetworkRequestChannel>(std::move(connection));
    channel->session_->delegate = channel;
    channel->session_->start();
    return channel;
}

void NetworkRequestChannel::sendFile(const std::filesystem::path& atURL)
{
    std::weak_ptr<NetworkRequestChannel> weak = weak_from_this();
    auto finished = [weak](std::optional<Error> error) {
        MainQueue::post([weak, error] {
            auto self = weak.lock();
            if (self && self->delegate)
                self->delegate->fileDownloadComplete(error, std::nullopt);
        });
    };
    session_->sendResource(atURL, atURL.filename().string(), finished);
}

void NetworkRequestChannel::disconnect()
{
    session_->disconnect();
}

void NetworkRequestChannel::connection(const std::shared_ptr<TNConnection>&, TNSessionState didChange)
{
    sessionState_ = didChange;
    static constexpr const char* lines[] = {"NetworkRequestChannel notConnected.",
                                            "NetworkRequestChannel connecting.",
                                            "NetworkRequestChannel connected."};
    LogFunc("");
    LogFunc(lines[int(didChange)]);
    MainQueue::post([weak = weak_from_this(), didChange] {
        auto self = weak.lock();
        if (self && self->delegate)
            self->delegate->stateChanged(didChange);
    });
}

void NetworkRequestChannel::connection(const std::shared_ptr<TNConnection>&, const std::string& didReceive)
{
    MainQueue::post([weak = weak_from_this(), message = didReceive] {
        if (auto self = weak.lock())
            self->dispatch(message);
    });
}

void NetworkRequestChannel::dispatch(const std::string& message)
{
    // This side sends no requests, so no reply is awaited: a reply is dropped.
    if (decode<NetworkRequestResponseHeader>(message))
        return;
    auto header = decode<NetworkRequestHeader>(message);
    if (!header)
        return;
    auto route = routeMaps.find(header->ROUTE);
    if (route == routeMaps.end())
        return;
    std::string reply = route->second(shared_from_this(), message, header->ID);
    session_->send(std::move(reply));
}

// Straight to the delegate, already on the main queue: the received file lasts only for the call.
void NetworkRequestChannel::connectionDidStartReceivingResource(const std::shared_ptr<TNConnection>&,
                                                                const std::string&,
                                                                const std::shared_ptr<TNProgress>& with)
{
    if (delegate)
        delegate->fileDownloadProgress(with);
}

void NetworkRequestChannel::connectionDidFinishReceivingResource(
    const std::shared_ptr<TNConnection>&, const std::string&, const std::optional<std::filesystem::path>& at,
    const std::optional<Error>& withError)
{
    if (delegate)
        delegate->fileDownloadComplete(withError, at);
}

} // namespace tarnivo

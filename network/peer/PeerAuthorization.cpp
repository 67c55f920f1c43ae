#include "network/peer/PeerAuthorization.h"

#include "core/LogFunc.h"
#include "core/MainQueue.h"
#include "network/peer/NetworkRequestKeys.h"
#include "network/peer/TNAuth.h"
#include "platform/fs/PathText.h"

namespace tarnivo {

void PairingGuard::recordSuccess()
{
    failedAttempts = 0;
    lockoutUntil.reset();
}

void PairingGuard::recordFailure(Clock::Date now)
{
    if (++failedAttempts < attemptsBeforeLockout)
        return;
    lockoutUntil = now + std::chrono::duration_cast<Clock::Duration>(lockout);
    failedAttempts = 0;
}

namespace {

using Environment = PeerAuthorization::Environment;
using Channel = std::shared_ptr<NetworkRequestChannel>;

std::string failed(const std::string& requestID, std::int64_t code)
{
    return encoded(NetworkRequestError{{requestID, code}});
}

const DefaultsStore& defaultsOf(const Environment& environment)
{
    return environment.defaults ? *environment.defaults : DefaultsStore::standard();
}

// Draws the three groups and shows the code; no code is offered when the random source fails.
void issueCode(const Environment& environment)
{
    std::string displayed;
    for (int group = 0; group < 3; ++group) {
        auto number = TNAuth::uniform(100, 998);
        if (!number) {
            LogFunc("The secure random source failed: no pairing code.");
            return;
        }
        displayed += (group ? " " : "") + std::to_string(*number);
    }
    std::string digits = displayed;
    std::erase(digits, ' ');
    PeerAuthorization::currentNeededKeyString = digits;
    PeerAuthorization::currentNeededKeyGeneratedAt = environment.clock->now();
    environment.desktop->presentPairingCode(displayed);
}

std::string presentKey(const std::shared_ptr<const Environment>& environment, std::string_view r,
                       const std::string& requestID)
{
    LogFunc("");
    if (!decode<PleasePresentKeyForUser>(r))
        return failed(requestID, NetworkRequestError::argumentsUnreadable);
    if (PeerAuthorization::pairingGuard.isLockedOut(environment->clock->now()))
        return failed(requestID, NetworkRequestError::pairingLocked);
    // The code exists only after this reply has left, as the device expects.
    MainQueue::post([environment] { issueCode(*environment); });
    return encoded(PleasePresentKeyForUser::Response{requestID, 0});
}

std::string redeemKey(const Environment& environment, std::string_view r, const std::string& requestID)
{
    LogFunc("");
    auto request = decode<RedeemPairingKeyRequest>(r);
    if (!request)
        return failed(requestID, NetworkRequestError::argumentsUnreadable);
    environment.desktop->dismissPairingCode();
    auto& guard = PeerAuthorization::pairingGuard;
    const auto now = environment.clock->now();
    if (guard.isLockedOut(now)) {
        PeerAuthorization::clearPairingPIN();
        return failed(requestID, NetworkRequestError::pairingLocked);
    }
    if (!PeerAuthorization::pinIsValid(request->key, now)) {
        guard.recordFailure(now);
        PeerAuthorization::clearPairingPIN();
        return failed(requestID, guard.isLockedOut(now) ? NetworkRequestError::pairingLocked
                                                        : NetworkRequestError::invalidAuthorisationKey);
    }
    auto token = TNAuth::generateToken();
    PeerAuthorization::clearPairingPIN();
    if (!token) // a token we could not draw securely is never handed out
        return failed(requestID, NetworkRequestError::internalError);
    NetworkRequestKeys::deleteKeyForComputer(request->remoteClientUUID);
    NetworkRequestKeys::addKey(request->remoteClientUUID, *token);
    guard.recordSuccess();
    return encoded(RedeemPairingKeyRequest::Response{{requestID, 0}, *token});
}

std::string challenge(const Channel& channel, std::string_view r, const std::string& requestID)
{
    LogFunc("");
    if (!decode<ChallengeRequest>(r))
        return failed(requestID, NetworkRequestError::argumentsUnreadable);
    auto nonce = TNAuth::generateNonce();
    if (!nonce)
        return failed(requestID, NetworkRequestError::internalError);
    PeerAuthorization::pendingChallenges[channel] = *nonce;
    return encoded(ChallengeRequest::Response{{requestID, 0}, Bytes{*nonce}});
}

std::vector<AuthorizeRequest::Disk> disks(const Environment& environment)
{
    std::vector<AuthorizeRequest::Disk> list;
    const std::string lastUsed =
        defaultsOf(environment).string(PeerAuthorization::lastSearchLocationKey).value_or(std::string());
    for (const std::string& path : environment.diskPaths()) {
        std::string icon = environment.desktop->diskIcon(path);
        if (icon.empty())
            continue;
        list.push_back({path, lastPathComponent(path), Bytes{std::move(icon)}, lastUsed == path});
    }
    return list;
}

std::string authorize(const Environment& environment, const Channel& channel, std::string_view r,
                      const std::string& requestID)
{
    LogFunc("");
    auto request = decode<AuthorizeRequest>(r);
    if (!request)
        return failed(requestID, NetworkRequestError::argumentsUnreadable);
    if (request->protocolVersion != PeerAuthorization::protocolVersion)
        return failed(requestID, NetworkRequestError::versionMismatch);
    auto pending = PeerAuthorization::pendingChallenges.find(channel);
    if (pending == PeerAuthorization::pendingChallenges.end())
        return failed(requestID, NetworkRequestError::invalidAuthorisationKey);
    const std::string nonce = std::move(pending->second);
    PeerAuthorization::pendingChallenges.erase(pending); // used once, whatever follows
    if (!PeerAuthorization::verifyProof(request->remoteClientUUID, nonce, request->proof.bytes))
        return failed(requestID, NetworkRequestError::invalidAuthorisationKey);

    auto session = SearchManagerForNetworks::activeChannels.find(channel);
    if (session == SearchManagerForNetworks::activeChannels.end())
        SearchManagerForNetworks::create(channel, environment.session());
    // Only a paired device may leave files here.
    channel->session()->acceptResources();
    AuthorizeRequest::Response response;
    response.REPLYING_TO_ID = requestID;
    response.computerIconAsTIFF = Bytes{environment.desktop->computerIcon()};
    response.disks = disks(environment);
    auto sessionEnvironment = environment.session();
    const auto icon = [&](const SidebarImage& image) {
        return Bytes{environment.desktop->sidebarIcon(image)};
    };
    if (sessionEnvironment.sidebarSections)
        for (const auto& section : sessionEnvironment.sidebarSections())
            response.sideBarNodes.push_back(transmittable(*section, defaultsOf(environment), icon));
    if (environment.scripter)
        response.remoteStripts = environment.scripter->remoteScriptNames();
    return encoded(response);
}

} // namespace

std::map<std::string, NetworkRequestChannel::Handler, std::less<>>
PeerAuthorization::routes(std::shared_ptr<const Environment> environment)
{
    return {
        {std::string(PleasePresentKeyForUser::_ROUTE),
         [environment](const Channel&, std::string_view r, const std::string& id) {
             return presentKey(environment, r, id);
         }},
        {std::string(RedeemPairingKeyRequest::_ROUTE),
         [environment](const Channel&, std::string_view r, const std::string& id) {
             return redeemKey(*environment, r, id);
         }},
        {std::string(ChallengeRequest::_ROUTE),
         [](const Channel& channel, std::string_view r, const std::string& id) {
             return challenge(channel, r, id);
         }},
        {std::string(AuthorizeRequest::_ROUTE),
         [environment](const Channel& channel, std::string_view r, const std::string& id) {
             return authorize(*environment, channel, r, id);
         }},
    };
}

bool PeerAuthorization::pinIsValid(const std::string& key, Clock::Date now)
{
    if (currentNeededKeyString.empty() || !currentNeededKeyGeneratedAt)
        return false;
    if (now - *currentNeededKeyGeneratedAt > std::chrono::duration_cast<Clock::Duration>(codeValidity))
        return false;
    return key == currentNeededKeyString;
}

void PeerAuthorization::clearPairingPIN()
{
    currentNeededKeyString.clear();
    currentNeededKeyGeneratedAt.reset();
}

bool PeerAuthorization::verifyProof(const std::string& label, const std::string& nonce,
                                    const std::string& proof)
{
    auto token = NetworkRequestKeys::keyForComputer(label);
    if (!token || token->empty())
        return false;
    return TNAuth::verifyProof(*token, nonce, label, proof);
}

void PeerAuthorization::channelClosed(const std::shared_ptr<NetworkRequestChannel>& channel)
{
    pendingChallenges.erase(channel);
    SearchManagerForNetworks::endSession(channel);
}

void PeerAuthorization::reset()
{
    clearPairingPIN();
    pairingGuard = {};
    pendingChallenges.clear();
    SearchManagerForNetworks::activeChannels.clear();
}

ServerConnectionObserver::ServerConnectionObserver(
    std::weak_ptr<NetworkRequestChannel> channel,
    std::function<void(const std::shared_ptr<NetworkRequestChannel>&)> closed)
    : channel(std::move(channel)), closed(std::move(closed))
{
}

void ServerConnectionObserver::stateChanged(TNSessionState state)
{
    if (state != TNSessionState::notConnected)
        return;
    MainQueue::post([channel = channel, closed = closed] {
        auto closing = channel.lock();
        if (!closing)
            return;
        PeerAuthorization::channelClosed(closing);
        if (closed)
            closed(closing);
    });
}

} // namespace tarnivo

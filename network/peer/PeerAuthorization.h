#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "actions/Scripter.h"
#include "core/Clock.h"
#include "network/peer/NetworkRequestChannel.h"
#include "network/peer/PeerDesktop.h"
#include "network/peer/SearchManagerForNetworks.h"

namespace tarnivo {

// The failure counter and lock-out of pairing-code redemption.
struct PairingGuard {
    static constexpr int attemptsBeforeLockout = 5;
    static constexpr auto lockout = std::chrono::seconds(60);

    std::int64_t failedAttempts = 0;
    std::optional<Clock::Date> lockoutUntil;

    bool isLockedOut(Clock::Date now) const { return lockoutUntil && now < *lockoutUntil; }
    void recordSuccess();
    void recordFailure(Clock::Date now);
};

// A stranger's way in: a pairing code shown here and redeemed for a token, then on every connection a fresh
// nonce answered by a proof keyed by that token, which gives the channel its search session. The state is
// process-wide, in memory only, and touched on the main thread only.
class PeerAuthorization {
  public:
    static constexpr auto codeValidity = std::chrono::seconds(180);
    static constexpr std::int64_t protocolVersion = 3;
    static constexpr std::string_view lastSearchLocationKey = "lastSearchlocationPath";

    // What the handlers are made with.
    struct Environment {
        std::shared_ptr<PeerDesktop> desktop;
        // The environment of each new session.
        std::function<SearchManagerForNetworks::Environment()> session;
        // The paths of the all-disks search location, in order.
        std::function<std::vector<std::string>()> diskPaths;
        // The user's scripts, which lists and runs those a peer may run; none without it.
        std::shared_ptr<Scripter> scripter;
        std::shared_ptr<const Clock> clock = Clock::shared();
        DefaultsStore* defaults = nullptr; // the standard store when absent
    };

    // The code now offered, nine digits; empty when none is.
    static inline std::string currentNeededKeyString;
    static inline std::optional<Clock::Date> currentNeededKeyGeneratedAt;
    static inline PairingGuard pairingGuard;
    // The nonce last issued to each channel and not yet used.
    static inline std::unordered_map<std::shared_ptr<NetworkRequestChannel>, std::string> pendingChallenges;

    // The four routes a channel without a session may use.
    static std::map<std::string, NetworkRequestChannel::Handler, std::less<>>
    routes(std::shared_ptr<const Environment> environment);

    static bool pinIsValid(const std::string& key, Clock::Date now);
    static void clearPairingPIN();
    static bool verifyProof(const std::string& label, const std::string& nonce, const std::string& proof);
    // A closed channel's pending nonce and session go.
    static void channelClosed(const std::shared_ptr<NetworkRequestChannel>& channel);
    // Forgets every code, count, nonce and session (tests).
    static void reset();
};

// The delegate of every accepted channel: a channel that reaches notConnected loses its nonce and session
// and is given to `closed` (the owner's removal), on a later turn of the main queue.
class ServerConnectionObserver final : public NetworkRequestChannelDelegate {
  public:
    ServerConnectionObserver(std::weak_ptr<NetworkRequestChannel> channel,
                             std::function<void(const std::shared_ptr<NetworkRequestChannel>&)> closed);

    void stateChanged(TNSessionState state) override;
    void fileDownloadProgress(const std::shared_ptr<TNProgress>&) override {}
    void fileDownloadComplete(const std::optional<Error>&, const std::optional<std::filesystem::path>&) override {}

  private:
    std::weak_ptr<NetworkRequestChannel> channel;
    std::function<void(const std::shared_ptr<NetworkRequestChannel>&)> closed;
};

} // namespace tarnivo

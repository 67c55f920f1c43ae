#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace tarnivo {

// The identity of one end of a peer link. Equal, and hashed, by `uuid` alone.
struct TNPeerID {
    std::string uuid; // upper-case 8-4-4-4-12 text
    std::string displayName;

    TNPeerID(std::string uuid, std::string displayName);
    // A fresh random uuid.
    explicit TNPeerID(std::string displayName);

    bool operator==(const TNPeerID& other) const { return uuid == other.uuid; }

    nlohmann::ordered_json toJsonObject() const;
    // Both keys required, both texts.
    static std::optional<TNPeerID> fromJsonObject(const nlohmann::json& object);
};

enum class TNSessionState { notConnected, connecting, connected };

} // namespace tarnivo

template <> struct std::hash<tarnivo::TNPeerID> {
    std::size_t operator()(const tarnivo::TNPeerID& peer) const noexcept
    {
        return std::hash<std::string>()(peer.uuid);
    }
};

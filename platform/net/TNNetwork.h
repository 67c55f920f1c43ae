#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/DefaultsStore.h"

namespace boost::asio::ssl {
class context;
} // namespace boost::asio::ssl

namespace tarnivo {

// What the peer transport is made of: its pre-shared key and the TLS settings of both roles.
namespace TNNetwork {

// The setting that replaces the built-in pre-shared key: 32 bytes of data.
inline constexpr const char* transportKeyDefaultsKey = "peerTransportKey";
inline constexpr const char* pskIdentity = "tarnivo";
inline constexpr std::size_t transportKeySize = 32;

struct Parameters {
    std::string key; // the 32-byte pre-shared key
    std::string identity = pskIdentity;
    // A larger incoming message is answered with close code 1009 (too big) and the link dropped.
    std::size_t maximumMessageSize = 1 << 20;
    // A peer that stops reading while this much waits to be sent is dropped.
    std::size_t maximumQueuedBytes = 64u << 20;
    // The most a link may hold in a received resource; bytes beyond it are not written.
    std::int64_t maximumResourceSize = 64 << 20;
    // Where received resources land, each in a fresh folder of its own: the temporary folder unless set.
    std::filesystem::path resourceFolder;
};

// The key stored under "peerTransportKey" when it holds 32 bytes, else the key built in (the same in
// every copy of the program and of the companion).
std::string transportKey(const DefaultsStore& defaults = DefaultsStore::standard());

// TLS 1.2 only, the one cipher suite PSK-AES128-GCM-SHA256, the key under its identity, no certificate.
std::shared_ptr<boost::asio::ssl::context> transportTLS(const Parameters& parameters, bool server);

} // namespace TNNetwork

} // namespace tarnivo

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/TNPeerID.h"

namespace tarnivo {

// A control message of the peer transport: one WebSocket text message holding one JSON object.
struct TNControl {
    enum class Kind { hello, resourceBegin, resourceEnd };

    Kind kind = Kind::hello;
    std::optional<TNPeerID> peer;
    std::optional<std::string> name;
    std::optional<std::int64_t> size;
    std::optional<std::string> errorMessage;

    // Compact JSON; absent fields are not written.
    std::string encoded() const;
    // None for bad JSON, a missing or unknown "kind", or a present field of the wrong type.
    static std::optional<TNControl> decode(std::string_view bytes);
};

} // namespace tarnivo

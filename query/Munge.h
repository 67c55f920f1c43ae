#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnivo {

// Word-wise exclusive-or scrambler of the template resource; applying it twice with the same multiplier gives
// back the input. Bytes after the last whole 64-bit word are left as they are.
struct Munge {
    // The multiplier the template resource is prepared and loaded with.
    static constexpr std::uint64_t templateMultiplier = 0x2545F4914F6CDD1DULL;

    // maxBytes limits the bytes processed (whole words only); absent processes all.
    static std::string munge(const std::string& data, std::optional<std::size_t> maxBytes,
                             std::uint64_t multiplier);
};

} // namespace tarnivo

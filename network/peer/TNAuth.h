#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnivo::TNAuth {

// A pairing token: 32 bytes of the system's secure random source as standard Base64 text (44 characters);
// none when the source fails.
std::optional<std::string> generateToken();
// A challenge nonce: 16 bytes of the system's secure random source; none when the source fails.
std::optional<std::string> generateNonce();
// A number drawn uniformly from [low, high] with the secure random source; none when it fails.
std::optional<int> uniform(int low, int high);
// Whether `proof` is HMAC-SHA256 keyed by the token's text (not the bytes it encodes) over the nonce
// followed by the client's UUID text, compared in constant time.
bool verifyProof(std::string_view token, std::string_view nonce, std::string_view clientUUID,
                 std::string_view sent);

} // namespace tarnivo::TNAuth

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnivo {

// Standard base64 (RFC 4648 alphabet, "=" padding) of any bytes.
std::string base64Encode(std::string_view bytes);
// Absent for text that is not padded base64 of that alphabet.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace tarnivo

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnivo::NetworkRequestKeys {

// The service of the paired devices' tokens; each token's account is its device's UUID text as sent.
inline constexpr std::string_view service = "Tarnivo Paired Devices";
// Posted (default centre, on the changing thread) after a device's token was added or removed.
inline constexpr std::string_view didChangeNotification = "NetworkRequestKeys.DidChange";

void addKey(std::string_view label, std::string_view value);
std::optional<std::string> keyForComputer(std::string_view label);
void deleteKeyForComputer(std::string_view label);
bool hasAnyPairedDevices();
void forgetAllPairedDevices();

} // namespace tarnivo::NetworkRequestKeys

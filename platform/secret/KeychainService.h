#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnivo::KeychainService {

// Password items addressed by a service name and an account, kept by the desktop's secret service. Where no
// secret service runs on the session bus they are kept in a file of the application's data folder that only
// its user can read (said once in the log). Values are UTF-8 texts. Failures are printed on standard output
// and never reported otherwise; no value is ever printed or logged.

// Status numbers of the printed messages.
inline constexpr int duplicateItem = -25299;
inline constexpr int itemNotFound = -25300;
inline constexpr int notAvailable = -25291;

// Adds an item; fails ("Write failed: ...") when the service and account already have one.
void savePassword(std::string_view service, std::string_view account, std::string_view data);
std::optional<std::string> loadPassword(std::string_view service, std::string_view account);
void removePassword(std::string_view service, std::string_view account);
// Removes every item of the service; other services' items stay.
void removeAllPasswords(std::string_view service);
bool hasAnyPassword(std::string_view service);

} // namespace tarnivo::KeychainService

#pragma once

#include "core/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// One way the desktop offers to share a file: a program started with an exact argument list, the file
// last.
struct SharingService {
    std::string title;
    std::string icon; // a theme icon name
    std::string program;
    std::vector<std::string> arguments;
    bool operator==(const SharingService&) const = default;
};

namespace SharingServices {

// What the desktop offers now, in menu order: "Mail" (a new message with the file attached, through
// xdg-email) always, "Bluetooth…" where bluetooth-sendto is installed, and each device KDE Connect
// reaches (kdeconnect-cli) by name. Listing the devices runs a program for at most a few seconds (one
// that takes longer or writes more than a list lists none): not on the main thread.
std::vector<SharingService> available();
// The part of `available()` that runs no program: what a menu shows before the first listing is in.
std::vector<SharingService> withoutDevices();
// Shares the file with the service and waits for its program; an error, with what the program wrote,
// when it could not be started or failed.
std::optional<Error> perform(const SharingService& service, const std::string& file);

} // namespace SharingServices

} // namespace tarnivo

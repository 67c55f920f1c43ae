#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarnivo {

// The name a user knows this computer by, as the desktop shows it.
namespace ComputerName {

// hostnamed's PrettyHostname over the system bus, or over the bus at `busAddress`; absent when there is
// no bus, no hostnamed or no pretty name.
std::optional<std::string> prettyHostName(const std::string& busAddress = {});
// The pretty host name when `pretty` gives one, else the static host name; empty when there is neither.
std::string computerName(const std::function<std::optional<std::string>()>& pretty = [] {
    return prettyHostName();
});

} // namespace ComputerName

} // namespace tarnivo

#pragma once

#include <cstdlib>
#include <filesystem>

#include "tests/core/ProcessTestSupport.h"

namespace tarnivo::test {

// The process's session bus: the test's own, set before anything connects to one. No secret service runs on
// it unless the test starts one.
inline PrivateSessionBus& privateSecretBus()
{
    static PrivateSessionBus bus;
    static const bool set = setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1) == 0;
    (void)set;
    return bus;
}

// Passwords of a test go to the file store in `data`, never to a keyring of the desktop.
inline void usePrivateSecretStore(const std::filesystem::path& data)
{
    privateSecretBus();
    setenv("XDG_DATA_HOME", data.c_str(), 1);
}

} // namespace tarnivo::test

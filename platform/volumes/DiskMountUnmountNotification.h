#pragma once

#include <functional>
#include <string_view>

namespace tarnivo {

// Runs a piece of work at every volume mount and every volume unmount, on the thread that follows
// the mount table. What it registers lasts for the process: call it once per long-lived owner, or
// let `update` hold its owner weakly.
struct DiskMountUnmountNotification {
    static constexpr std::string_view didMountNotification = "DiskDidMount";
    static constexpr std::string_view didUnmountNotification = "DiskDidUnmount";

    static void onNotification(std::function<void()> update);
};

} // namespace tarnivo

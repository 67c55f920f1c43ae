#pragma once

#include <functional>

namespace tarnivo {

// Runs work at every mount and every unmount of a volume the volume layer follows, on the main queue,
// for the life of the process: callers make it once or capture their owner weakly.
struct DiskMountUnmountNotification {
    static void onNotification(std::function<void()> update);
};

} // namespace tarnivo

/*
 * Registers one callback for both mount and unmount notifications and discards the observer IDs.
 */
#include "platform/volumes/DiskMountUnmountNotification.h"

#include "core/NotificationCenter.h"

#include <memory>
#include <string>

namespace tarnivo {

void DiskMountUnmountNotification::onNotification(std::function<void()> update)
{
    // Both observers share one function object, so state kept inside `update` is common to mounts
    // and unmounts.
    auto shared = std::make_shared<std::function<void()>>(std::move(update));
    for (auto name : {didUnmountNotification, didMountNotification})
        NotificationCenter::defaultCenter().addObserver(std::string(name),
                                                        [shared](const Notification&) { (*shared)(); });
}

} // namespace tarnivo

#include "window/DiskMountUnmountNotification.h"

#include "platform/volumes/DiskInfoManager.h"

namespace tarnivo {

void DiskMountUnmountNotification::onNotification(std::function<void()> update)
{
    // The volume layer announces a mount and an unmount alike, once per volume that comes or goes.
    DiskInfoManager::didChange(std::move(update));
}

} // namespace tarnivo

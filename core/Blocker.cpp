/*
 * Waiters sleep on a flag guarded by a mutex, so an earlier unblock() is not missed.
 */
#include "core/Blocker.h"

namespace tarnivo {

void Blocker::wait()
{
    std::unique_lock lock(mutex);
    opened.wait(lock, [this] { return isOpen; });
}

void Blocker::unblock()
{
    {
        std::lock_guard lock(mutex);
        isOpen = true;
    }
    opened.notify_all();
}

} // namespace tarnivo

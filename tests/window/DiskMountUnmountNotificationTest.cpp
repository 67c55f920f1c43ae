#include "window/DiskMountUnmountNotification.h"

#include "platform/volumes/DiskInfoManager.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(DiskMountUnmountNotification, EveryRegistrationRunsAtEveryVolumeChange)
{
    test::ScopedRunLoop main;
    int calls = 0;
    auto update = [&calls] { ++calls; };
    DiskMountUnmountNotification::onNotification(update);
    DiskMountUnmountNotification::onNotification(update);

    DiskInfoManager::postRebuildLocationPopupNotification(); // a mount
    DiskInfoManager::postRebuildLocationPopupNotification(); // and its unmount
    main.loop->runUntilIdle();
    EXPECT_EQ(calls, 4);
}

} // namespace
} // namespace tarnivo

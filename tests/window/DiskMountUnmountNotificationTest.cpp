#include "window/DiskMountUnmountNotification.h"

#include "platform/volumes/DiskInfoManager.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(DiskMountUnmountNotification, EveryRegistrationRunsAtEveryVolumeChange)
{
    test::ScopedRunLoop main;
    // The observers outlive the test: they hold the count, not a reference into this frame.
    auto calls = std::make_shared<int>(0);
    auto update = [calls] { ++*calls; };
    DiskMountUnmountNotification::onNotification(update);
    DiskMountUnmountNotification::onNotification(update);

    DiskInfoManager::postRebuildLocationPopupNotification(); // a mount
    DiskInfoManager::postRebuildLocationPopupNotification(); // and its unmount
    main.loop->runUntilIdle();
    EXPECT_EQ(*calls, 4);
}

} // namespace
} // namespace tarnivo

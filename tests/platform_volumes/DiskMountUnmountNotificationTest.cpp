/*
 * Checks that callbacks registered through `DiskMountUnmountNotification` run on both the mount
 * and the unmount notification. The test posts these itself, so no disk is involved.
 */
#include "platform/volumes/DiskMountUnmountNotification.h"

#include "core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace tarnivo {
namespace {

TEST(DiskMountUnmountNotificationTest, EveryMountAndUnmountRunsEachRegistration)
{
    // Shared and captured by value, because the registrations are not taken back and may outlive
    // this test.
    auto count = std::make_shared<std::atomic<int>>(0);
    auto owner = std::make_shared<int>(0);
    std::weak_ptr<int> weakOwner = owner;
    DiskMountUnmountNotification::onNotification([count] { ++*count; });
    DiskMountUnmountNotification::onNotification([count, weakOwner] {
        if (weakOwner.lock())
            ++*count;
    });
    auto& center = NotificationCenter::defaultCenter();
    center.post(std::string(DiskMountUnmountNotification::didMountNotification));
    center.post(std::string(DiskMountUnmountNotification::didUnmountNotification));
    // Two registrations times two posts give 4. Once the owner is gone only the first one counts,
    // so the next post makes 5.
    EXPECT_EQ(*count, 4);
    owner.reset(); // the second registration now finds no owner
    center.post(std::string(DiskMountUnmountNotification::didMountNotification));
    EXPECT_EQ(*count, 5);
}

} // namespace
} // namespace tarnivo

#include "core/DelayTimer.h"
#include "core/OperationQueue.h"
#include "core/SerialQueue.h"
#include "tests/core/SafetyLimit.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tarnivo {

TEST(QueueNaming, FollowsTheNamingRule)
{
    struct Case {
        const char* named;
        const char* file;
        unsigned line;
        const char* expected;
    };
    const Case cases[] = {
        {"", "/home/dev/src/window/UINodeModel.cpp", 48, "UINodeModel #48"},
        {"", "/home/dev/src/window/UINodeModel.h", 7, "UINodeModel #7"},
        {"", "/home/dev/src/tools/Makefile.inc", 3, "Makefile.inc #3"},
        {"", "Relative.cpp", 1, "Relative #1"},
        {" ", "/x/UINodeModel.cpp", 48, " "},
        {"SpotlightQuery", "/x/UINodeModel.cpp", 48, "SpotlightQuery"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperationQueue::queueName(c.named, c.file, c.line), c.expected) << c.file;

    SerialQueue serial("", "/home/dev/src/window/UINodeModel.cpp", 48);
    EXPECT_EQ(serial.name(), "UINodeModel #48");
    EXPECT_EQ(serial.maxConcurrentOperationCount(), 1);
}

TEST(QueueNaming, DefaultsToTheCreatingPlace)
{
    const unsigned line = __LINE__ + 1;
    SerialQueue here;
    EXPECT_EQ(here.name(), "QueuesTest #" + std::to_string(line));
    OperationQueue wide(4);
    EXPECT_EQ(wide.maxConcurrentOperationCount(), 4);
    EXPECT_TRUE(wide.name().starts_with("QueuesTest #"));
}

TEST(SerialQueue, RunsOneAtATimeInOrder)
{
    SerialQueue queue("serial");
    std::vector<int> order;
    std::atomic<int> concurrent{0}, maxConcurrent{0};
    for (int i = 0; i < 50; ++i)
        queue.addOperation([&, i] {
            const int now = ++concurrent;
            maxConcurrent = std::max(maxConcurrent.load(), now);
            order.push_back(i);
            --concurrent;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(maxConcurrent.load(), 1);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(OperationQueue, CancelledOperationsNeverRun)
{
    SerialQueue queue("gate");
    std::promise<void> open;
    auto gate = open.get_future().share();
    std::atomic<int> ran{0};
    queue.addOperation([gate] { gate.wait(); });
    auto single = queue.addOperation([&] { ++ran; });
    queue.addOperation([&] { ++ran; });
    single->cancel();
    queue.cancelAllOperations();
    open.set_value();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(single->isFinished());
    EXPECT_TRUE(single->isCancelled());
}

// Work arriving a little apart reuses the workers instead of starting a thread for every operation.
TEST(OperationQueue, WorkersWaitForMoreWorkBeforeTheyEnd)
{
    constexpr int width = 2;
    OperationQueue queue(width, "trickle");
    std::atomic<int> threadsUsed{0};
    for (int i = 0; i < 200; ++i) {
        queue.addOperation([&] {
            thread_local bool counted = false;
            if (!std::exchange(counted, true))
                ++threadsUsed;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_LE(threadsUsed.load(), width);
}

// A burst added at once gets its threads one from the other; each operation here waits for all the
// others to run, so the burst ends only when the queue has reached its width.
TEST(OperationQueue, ABurstReachesTheFullWidth)
{
    constexpr int width = 6;
    OperationQueue queue(width, "burst");
    std::mutex mutex;
    std::condition_variable arrived;
    int running = 0;
    std::atomic<int> metTheOthers{0};
    for (int i = 0; i < width; ++i)
        queue.addOperation([&] {
            std::unique_lock guard(mutex);
            ++running;
            arrived.notify_all();
            if (arrived.wait_for(guard, test::safetyLimit, [&] { return running == width; }))
                ++metTheOthers;
        });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(metTheOthers.load(), width);
}

// The last owner of a queue may be one of its own operations; releasing it there must not wait for
// that operation, nor for the ones queued behind it.
TEST(OperationQueue, ReleasedByItsOwnOperationItDoesNotWaitForItself)
{
    for (const int width : {1, 3}) {
        auto queue = std::make_shared<OperationQueue>(width, "self release");
        std::promise<void> released, ranAfter;
        std::weak_ptr<OperationQueue> weak = queue;
        queue->addOperation([queue, &released]() mutable {
            queue.reset();
            released.set_value();
        });
        queue->addOperation([&ranAfter] { ranAfter.set_value(); });
        queue.reset();
        EXPECT_EQ(released.get_future().wait_for(test::safetyLimit), std::future_status::ready)
            << "width " << width;
        EXPECT_EQ(ranAfter.get_future().wait_for(test::safetyLimit), std::future_status::ready)
            << "width " << width;
        EXPECT_TRUE(weak.expired());
    }
}

TEST(DelayTimer, AnswersTrueAtMostOncePerDelay)
{
    auto clock = std::make_shared<ManualClock>();
    DelayTimer timer(0.25, true, clock);
    EXPECT_TRUE(timer.hasElapsed());
    EXPECT_FALSE(timer.hasElapsed());
    clock->advance(0.25);
    EXPECT_FALSE(timer.hasElapsed()); // exactly the delay is not enough
    clock->advance(std::chrono::nanoseconds(1));
    EXPECT_TRUE(timer.hasElapsed());
    EXPECT_FALSE(timer.hasElapsed());
    clock->setNow(clock->now() - std::chrono::seconds(1)); // set back by more than the delay
    EXPECT_TRUE(timer.hasElapsed());
}

TEST(DelayTimer, WithoutFireFirstTimeWaitsOneDelay)
{
    auto clock = std::make_shared<ManualClock>();
    DelayTimer timer(1.0, false, clock);
    EXPECT_FALSE(timer.hasElapsed());
    clock->advance(1.5);
    EXPECT_TRUE(timer.hasElapsed());
}

} // namespace tarnivo

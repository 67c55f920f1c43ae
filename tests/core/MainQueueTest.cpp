#include "core/MainQueue.h"
#include "core/RunLoop.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "UtilsTestSupport.h"

namespace tarnivo {

TEST(MainQueue, UnboundHoldsWorkUntilBoundAndRefusesSync)
{
    MainQueue::unbind();
    std::vector<int> ran;
    MainQueue::post([&] { ran.push_back(1); });
    MainQueue::postAfter(0.5, [&] { ran.push_back(3); });
    MainQueue::post([&] { ran.push_back(2); });
    EXPECT_FALSE(MainQueue::isMainThread());
    EXPECT_THROW(MainQueue::sync([] { return 1; }), std::logic_error);
    EXPECT_TRUE(ran.empty());

    test::ScopedRunLoop main;
    main.loop->runOnce();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    main.clock->advance(0.5); // the delay counts from the binding
    main.loop->runOnce();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueue, PostNeverRunsInsideTheCall)
{
    test::ScopedRunLoop main;
    EXPECT_TRUE(MainQueue::isMainThread());
    bool ran = false;
    MainQueue::post([&] { ran = true; });
    MainQueue::postAfter(-1.0, [&] {});
    EXPECT_FALSE(ran);
    EXPECT_EQ(main.loop->runOnce(), 2u);
    EXPECT_TRUE(ran);
}

TEST(RunLoop, RunsDelayedWorkByDeadlineWhenTheClockMoves)
{
    test::ScopedRunLoop main;
    std::vector<int> ran;
    MainQueue::postAfter(0.3, [&] { ran.push_back(3); });
    MainQueue::postAfter(0.1, [&] { ran.push_back(1); });
    MainQueue::postAfter(0.2, [&] { ran.push_back(2); });
    EXPECT_EQ(main.loop->runOnce(), 0u);
    main.clock->advance(0.2);
    main.loop->runOnce();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    main.clock->advance(0.1);
    main.loop->runOnce();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(main.loop->pendingCount(), 0u);
}

TEST(RunLoop, WorkPostedByWorkWaitsForTheNextTurn)
{
    test::ScopedRunLoop main;
    int turns = 0;
    MainQueue::post([&] {
        ++turns;
        MainQueue::post([&] { ++turns; });
    });
    EXPECT_EQ(main.loop->runOnce(), 1u);
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(main.loop->runUntilIdle(), 1u);
    EXPECT_EQ(turns, 2);
}

TEST(RunLoop, SyncFromAnotherThreadRunsOnTheMainThread)
{
    test::ScopedRunLoop main;
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    int answer = 0;
    bool threw = false;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        EXPECT_FALSE(MainQueue::isMainThread());
        answer = MainQueue::sync([&] {
            ranOn = std::this_thread::get_id();
            return 42;
        });
        try {
            MainQueue::sync([]() -> int { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        finished = true;
    });
    EXPECT_TRUE(main.loop->runUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(ranOn, mainId);
    EXPECT_TRUE(threw);
    EXPECT_EQ(MainQueue::sync([] { return 7; }), 7); // on the main thread: at once
}

TEST(RunLoop, PumpingOffTheMainThreadIsRefused)
{
    RunLoop loop;
    std::thread other([&] { EXPECT_THROW(loop.runOnce(), std::logic_error); });
    other.join();
}

} // namespace tarnivo

/*
 * Pins on which thread, in which order and in which turn posted work runs, and how a stream of
 * reports from many threads is thinned out on its way to the main thread. Work goes from the
 * static queue to whichever loop is bound, and runs when that loop is pumped. Time comes from a
 * manual clock, so delayed work needs an advance and then a turn.
 */
#include "core/LatestReport.h"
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
    // The binding is shared by the whole process, so the test clears it rather than rely on what
    // ran before.
    MainQueue::unbind();
    std::vector<int> ran;
    MainQueue::post([&] { ran.push_back(1); });
    MainQueue::postAfter(0.5, [&] { ran.push_back(3); });
    MainQueue::post([&] { ran.push_back(2); });
    EXPECT_FALSE(MainQueue::isMainThread());
    // With no loop bound nothing could run the block and release a waiting caller, so the call
    // throws.
    EXPECT_THROW(MainQueue::sync([] { return 1; }), std::logic_error);
    EXPECT_TRUE(ran.empty());

    // Binding hands over the held work: 1 and 2 are due at once and keep their posting order,
    // while 3 has yet to wait its 0.5 s.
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
    // The result is the number of blocks run: the plain post and the one with a negative delay,
    // which is due at once.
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
    // At 0.2 two blocks are due, and they run by deadline, 1 then 2, although they were posted as
    // 3, 1, 2.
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
    // A turn takes what was waiting when it began, so a block that keeps posting itself cannot
    // trap a single turn.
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
            // The exception crosses back to the waiting worker and does not surface in the loop
            // that ran the block.
            MainQueue::sync([]() -> int { throw std::runtime_error("no"); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        finished = true;
    });
    // The worker blocks in sync until this thread pumps the loop, so joining it before this line
    // would deadlock.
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
    // The check sits inside the thread's function because an exception leaving it would end the
    // process.
    std::thread other([&] { EXPECT_THROW(loop.runOnce(), std::logic_error); });
    other.join();
}

// Many threads report: the main queue hears the first at once, then the latest once an interval,
// a flush at any time, and nothing once the reporter has gone.
TEST(LatestReport, DeliversTheFirstAtOnceThenTheLatestOnceAnInterval)
{
    test::ScopedRunLoop main;
    std::vector<int> heard;
    // Held by pointer so that the test can destroy it while a report is still waiting.
    auto reports = std::make_unique<LatestReport<int>>(std::chrono::milliseconds(50), [&](int n) { heard.push_back(n); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i)
                reports->report(t * 1000 + i);
        });
    for (auto& thread : threads)
        thread.join();
    // The threads end in no fixed order; a report made after the joins is known to be the latest.
    reports->report(-1);
    EXPECT_EQ(main.loop->pendingCount(), 1u); // one post for four thousand reports
    main.loop->runUntilIdle();
    EXPECT_EQ(heard, std::vector<int>{-1});

    reports->report(2);
    reports->report(3);
    main.loop->runUntilIdle();
    EXPECT_EQ(heard.size(), 1u); // within the interval of the last delivery
    // Once the interval is over the newest value goes out: 3 is heard and 2, overwritten before
    // then, is lost.
    main.clock->advance(std::chrono::milliseconds(50));
    main.loop->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<int>{-1, 3}));

    main.clock->advance(std::chrono::milliseconds(50)); // an interval without reports ends the round
    main.loop->runUntilIdle();
    // Heard without moving the clock, because with the round over this counts as a first report
    // again.
    reports->report(4);
    main.loop->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<int>{-1, 3, 4}));

    reports->report(5);
    // 5 falls within the interval opened by 4, yet a flush delivers it inside the call, without a
    // turn of the loop.
    reports->flush();
    EXPECT_EQ(heard.back(), 5);
    reports->report(6);
    reports.reset();
    // Moves past the time at which 6 would have been due: work still queued must not reach the
    // destroyed reporter or its callback.
    main.clock->advance(std::chrono::milliseconds(50));
    main.loop->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<int>{-1, 3, 4, 5}));
}

} // namespace tarnivo

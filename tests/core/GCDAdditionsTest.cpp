/*
 * Pins when a delayed block runs and which pending block a new call replaces. Each test binds a
 * run loop to the test's thread and works it by hand: advancing the manual clock makes a block
 * due, and a following turn of the loop runs it. Both steps are needed, in that order, and no test
 * waits for real time.
 */
#include "core/GCDAdditions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "UtilsTestSupport.h"

namespace tarnivo {

using namespace std::chrono_literals;

TEST(GCDAdditions, DebouncedPerformRunsOnlyTheLastBlockAfterItsDelay)
{
    test::ScopedRunLoop main;
    std::vector<std::string> ran;
    auto first = GCDAdditions::cancelPreviousThenPerform("search", 0.66, [&] { ran.push_back("first"); });
    main.clock->advance(0.1);
    main.loop->runOnce();
    auto second = GCDAdditions::cancelPreviousThenPerform("search", 0.66, [&] { ran.push_back("second"); });
    EXPECT_TRUE(first->isCancelled());
    EXPECT_EQ(second->name(), "search");

    // The delay counts from the second call, made at 0.1, so the block is due at 0.76 on the
    // test's clock. One nanosecond before that it must still wait.
    main.clock->advance(0.66 - 1e-9);
    main.loop->runOnce();
    EXPECT_TRUE(ran.empty());
    main.clock->advance(1ns);
    main.loop->runOnce();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
    EXPECT_TRUE(second->isFinished());
    // Ten more seconds would expose a first block left in the queue or a second one that repeats.
    main.clock->advance(10.0);
    main.loop->runUntilIdle();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

TEST(GCDAdditions, CancelledOperationNeverRuns)
{
    test::ScopedRunLoop main;
    bool ran = false;
    auto operation = GCDAdditions::perform(0.5, std::nullopt, [&] { ran = true; });
    operation->cancel();
    main.clock->advance(1.0);
    main.loop->runUntilIdle();
    EXPECT_FALSE(ran);
    // Cancelled and finished stay distinct: passing the due time does not turn the one into the
    // other.
    EXPECT_FALSE(operation->isFinished());
}

TEST(GCDAdditions, TinyAndZeroDelaysNeverRunInsideTheCall)
{
    test::ScopedRunLoop main;
    int ran = 0;
    GCDAdditions::performBlockAfterTinyDelay([&] { ++ran; });
    GCDAdditions::perform(0.0, std::nullopt, [&] { ++ran; });
    GCDAdditions::perform(-3.0, std::nullopt, [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    main.loop->runOnce();
    EXPECT_EQ(ran, 2); // zero and negative: the next turn
    // The tiny delay is above zero, since the turn at unchanged time left its block waiting, and
    // no more than 0.01 s, since this step makes it due.
    main.clock->advance(0.01);
    main.loop->runOnce();
    EXPECT_EQ(ran, 3);
}

TEST(GCDAdditions, RunningOperationIsNotCancelledByTheNextCall)
{
    test::ScopedRunLoop main;
    std::vector<int> ran;
    std::shared_ptr<Operation> second;
    GCDAdditions::cancelPreviousThenPerform("k", 0.1, [&] {
        ran.push_back(1);
        // Called at 0.1 from inside the running block, so the inner block is due at 0.2.
        second = GCDAdditions::cancelPreviousThenPerform("k", 0.1, [&] { ran.push_back(2); });
    });
    main.clock->advance(0.1);
    main.loop->runOnce();
    main.clock->advance(0.1);
    main.loop->runOnce();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(GCDAdditions, ABlockArmingItsOwnKeyAgainLeavesTheNewBlockCancellable)
{
    test::ScopedRunLoop main;
    std::vector<int> ran;
    std::shared_ptr<Operation> rearmed;
    GCDAdditions::cancelPreviousThenPerform("k", 0.1, [&] {
        ran.push_back(1);
        rearmed = GCDAdditions::cancelPreviousThenPerform("k", 0.1, [&] { ran.push_back(2); });
    });
    main.clock->advance(0.1);
    main.loop->runOnce();
    // If the first block, on ending, cleared the key that the nested call had just taken, this
    // call would find nothing to cancel, and 2 would run as well as 3.
    GCDAdditions::cancelPreviousThenPerform("k", 0.1, [&] { ran.push_back(3); });
    EXPECT_TRUE(rearmed->isCancelled());
    main.clock->advance(0.1);
    main.loop->runUntilIdle();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(GCDAdditions, CallSiteKeySharesOnePendingBlockPerPlace)
{
    test::ScopedRunLoop main;
    std::vector<int> ran;
    // One place in the source gives one key, so i = 0 and i = 1 are replaced and 2 stays pending.
    for (int i = 0; i < 3; ++i)
        GCDAdditions::cancelPreviousThenPerform(0.2, [&ran, i] { ran.push_back(i); });
    // Names the line of the call below, so the two statements must stay adjacent.
    const auto line = __LINE__ + 1;
    auto other = GCDAdditions::cancelPreviousThenPerform(0.2, [&] { ran.push_back(9); });
    EXPECT_EQ(other->name(), "GCDAdditionsTest.cpp:" + std::to_string(line));
    main.clock->advance(0.2);
    main.loop->runUntilIdle();
    // Both blocks fall due at the same moment; sorting keeps their order out of the test.
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<int>{2, 9}));
}

TEST(GCDAdditions, BlocksRunOnTheMainThreadWhenRequestedFromAnother)
{
    test::ScopedRunLoop main;
    std::thread::id ranOn;
    std::thread([&] {
        GCDAdditions::perform(0.05, std::string("worker"), [&] { ranOn = std::this_thread::get_id(); });
    }).join();
    // The join above has ended the worker, so the block is already registered and cannot depend on
    // that thread still living.
    main.clock->advance(0.05);
    main.loop->runUntilIdle();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(GCDAdditions, RejectsDelaysOutOfRange)
{
    test::ScopedRunLoop main;
    EXPECT_THROW(GCDAdditions::perform(std::numeric_limits<double>::infinity(), std::nullopt, [] {}),
                 std::invalid_argument);
    // 1e10 is finite, so this needs an upper limit on top of the tests for infinity and NaN.
    EXPECT_THROW(GCDAdditions::perform(1e10, std::nullopt, [] {}), std::invalid_argument);
    EXPECT_THROW(GCDAdditions::perform(std::nan(""), std::nullopt, [] {}), std::invalid_argument);
}

} // namespace tarnivo

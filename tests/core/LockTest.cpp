/*
 * Checks that a lock shuts other threads out, that it can be probed without waiting, and that a
 * value wrapped with a lock is reached through callbacks that run while it is held.
 */
#include "core/Lock.h"
#include "core/Locked.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tarnivo {

TEST(Lock, ProbeNeverWaitsAndReservesNothing)
{
    Lock lock;
    EXPECT_FALSE(lock.isAlreadyAquired());
    EXPECT_FALSE(lock.isAlreadyAquired()); // the first probe gave the lock back

    // The flags fix the order: the probes start once the holder is inside its callback, and it
    // stays there until told to leave.
    std::atomic<bool> inside{false}, leave{false};
    std::thread holder([&] {
        lock.exclusive([&] {
            inside = true;
            while (!leave)
                std::this_thread::yield();
        });
    });
    while (!inside)
        std::this_thread::yield();
    EXPECT_TRUE(lock.isAlreadyAquired());
    Lock copy = lock; // copies share the semaphore
    EXPECT_TRUE(copy.isAlreadyAquired());
    leave = true;
    // Setting leave does not mean the lock is free yet; the join does.
    holder.join();
    EXPECT_FALSE(lock.isAlreadyAquired());
}

TEST(Locked, ThrowingCallbackReleasesTheLockAndKeepsItsChanges)
{
    Locked<int> value{1};
    EXPECT_THROW(value.access([](int& v) {
        v = 2;
        throw std::runtime_error("boom");
    }),
                 std::runtime_error);
    EXPECT_FALSE(value.isAlreadyAquired());
    // A lock left held would block this thread and hang the join. The 2 set before the throw is
    // not rolled back, so the result is 2 + 10 = 12.
    std::thread other([&] { value.access([](int& v) { v += 10; }); });
    other.join();
    EXPECT_EQ(value.value(), 12);
}

TEST(Locked, ConcurrentIncrementsAreNotLost)
{
    Locked<int> counter{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // An increment reads, adds and writes back, so overlapping ones would lose counts and
            // end below 8 * 1000.
            for (int i = 0; i < 1000; ++i)
                counter.access([](int& n) { ++n; });
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter.value(), 8000);
}

TEST(Locked, AccessReturnsTheCallbacksResult)
{
    Locked<std::vector<int>> list;
    const bool wasEmpty = list.access([](std::vector<int>& l) {
        const bool empty = l.empty();
        l.push_back(1);
        return empty;
    });
    EXPECT_TRUE(wasEmpty);
    EXPECT_EQ(list.read([](const std::vector<int>& l) { return l.size(); }), 1u);
}

} // namespace tarnivo

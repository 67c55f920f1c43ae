/*
 * Checks that work handed to MainQueue from this and other threads runs on the application's
 * thread, through Qt's event loop. The fixture binds a QtMainQueue to its own QCoreApplication;
 * its tests queue work, enter exec() and leave it by a quit from that work. The last test does
 * without the fixture because its queue must outlive the application.
 */
#include "core/ui/QtMainQueue.h"

#include <atomic>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/GCDAdditions.h"
#include "core/MainQueue.h"

namespace tarnivo {

namespace {

class QtMainQueueTest : public ::testing::Test {
  protected:
    void SetUp() override { MainQueue::bind(std::make_shared<QtMainQueue>()); }
    void TearDown() override { MainQueue::unbind(); }

    // Runs the event loop until quit() is called, with a safety net.
    void exec()
    {
        QTimer::singleShot(10000, &app, [this] {
            timedOut = true;
            app.quit();
        });
        app.exec();
        EXPECT_FALSE(timedOut);
    }

    // QCoreApplication keeps referring to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[8] = "tests";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    bool timedOut = false;
};

} // namespace

TEST_F(QtMainQueueTest, RunsPostedWorkInOrderOnTheApplicationThread)
{
    EXPECT_TRUE(MainQueue::isMainThread());
    std::vector<int> ran;
    MainQueue::post([&] { ran.push_back(1); });
    // Joined before the loop starts, so 2 is surely queued after 1, and the quit comes last.
    std::thread([&] {
        EXPECT_FALSE(MainQueue::isMainThread());
        MainQueue::post([&] {
            EXPECT_TRUE(MainQueue::isMainThread());
            ran.push_back(2);
            QCoreApplication::quit();
        });
    }).join();
    EXPECT_TRUE(ran.empty()); // never inside the call
    exec();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(QtMainQueueTest, SyncFromAWorkerWaitsForTheEventLoop)
{
    std::atomic<int> answer{0};
    std::thread worker([&] {
        answer = MainQueue::sync([] { return MainQueue::isMainThread() ? 42 : -1; });
        MainQueue::post([] { QCoreApplication::quit(); });
    });
    // The loop has to run before the join: the worker sits in sync until this thread has run its
    // function, so joining first would hang.
    exec();
    worker.join();
    EXPECT_EQ(answer.load(), 42);
}

TEST_F(QtMainQueueTest, DelayedAndDebouncedWorkRunsOnTheEventLoop)
{
    std::vector<std::string> ran;
    // The second call uses the same key and replaces this one, though it comes from another
    // thread. Left alone, this one would be due first and appear in `ran`.
    GCDAdditions::cancelPreviousThenPerform("k", 0.02, [&] { ran.push_back("first"); });
    std::thread([&] {
        GCDAdditions::cancelPreviousThenPerform("k", 0.03, [&] {
            ran.push_back("second");
            QCoreApplication::quit();
        });
    }).join();
    exec();
    EXPECT_EQ(ran, std::vector<std::string>{"second"});
}

} // namespace tarnivo

namespace tarnivo {

TEST(QtMainQueue, WorkPostedAfterTheApplicationIsGoneIsDropped)
{
    std::shared_ptr<QtMainQueue> queue;
    {
        int argc = 1;
        char name[] = "tests";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        queue = std::make_shared<QtMainQueue>();
    }
    bool ran = false;
    EXPECT_NO_THROW(queue->post([&] { ran = true; }));
    EXPECT_NO_THROW(queue->postAfter(std::chrono::milliseconds(1), [&] { ran = true; }));
    // With the application gone, even the thread that created it no longer counts as the main
    // thread.
    EXPECT_FALSE(queue->isMainThread());
    EXPECT_FALSE(ran);
}

} // namespace tarnivo

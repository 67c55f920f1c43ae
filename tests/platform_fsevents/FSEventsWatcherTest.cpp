#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/Logger.h"
#include "platform/fs/FileRemoval.h"
#include "platform/fs/OwnChanges.h"
#include "platform/fsevents/FSEventsWatcher.h"
#include "tests/core/SafetyLimit.h"
#include "tests/platform_fsevents/FSEventsTestSupport.h"
#include "tests/core/UtilsTestSupport.h"

using namespace tarnivo;
namespace fs = std::filesystem;

namespace {

struct CountingDelegate final : FSEventsWatcherProtocol {
    int changes = 0;
    void didChange() override
    {
        EXPECT_TRUE(MainQueue::isMainThread());
        ++changes;
    }
};

using test::eventually;
using test::writeFile;

struct WatcherFixture : ::testing::Test {
    test::ScopedRunLoop main;
    test::TempFolder tree;
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::shared_ptr<FSEventsWatcher> watcher;

    void watch(std::size_t folders, FSEventsWatcher::Options options = FSEventsWatcher::Options())
    {
        watcher = FSEventsWatcher::make(1.5, options);
        watcher->setDelegate(delegate);
        watcher->setPaths({tree.path.string()});
        ASSERT_TRUE(eventually([&] { return watcher->watchCount() == folders; })) << watcher->watchCount();
    }
    // The batch the watcher opened, delivered once its latency has passed on the main queue's clock.
    void deliverBatch()
    {
        ASSERT_TRUE(eventually([&] { return main.loop->pendingCount() > 0; }));
        main.clock->advance(1.5);
        main.loop->runUntilIdle();
    }
};

} // namespace

TEST_F(WatcherFixture, FiftyWritesWithinTheLatencyGiveOneChange)
{
    watch(1);
    for (int i = 0; i < 50; ++i)
        writeFile(tree.path / ("file" + std::to_string(i)));
    ASSERT_TRUE(eventually([&] { return watcher->eventsRead() >= 150; }));
    // The watcher's thread posts the batch after it has read the events.
    ASSERT_TRUE(eventually([&] { return main.loop->pendingCount() > 0; }));
    EXPECT_EQ(main.loop->pendingCount(), 1u);

    main.clock->advance(1.4);
    main.loop->runUntilIdle();
    EXPECT_EQ(delegate->changes, 0);
    main.clock->advance(0.1);
    main.loop->runUntilIdle();
    EXPECT_EQ(delegate->changes, 1);
    EXPECT_EQ(watcher->eventsRead(), 150u);
    EXPECT_TRUE(watcher->coversWholeTrees());

    // The next change opens a batch of its own.
    writeFile(tree.path / "later");
    deliverBatch();
    EXPECT_EQ(delegate->changes, 2);
}

TEST_F(WatcherFixture, NothingIsReportedAfterStop)
{
    watch(1);
    writeFile(tree.path / "before");
    ASSERT_TRUE(eventually([&] { return main.loop->pendingCount() > 0; }));
    watcher->stop();
    writeFile(tree.path / "after");
    watcher->setPaths({tree.path.string()}); // a stopped watcher stays stopped
    main.clock->advance(10.0);
    main.loop->runUntilIdle();
    EXPECT_EQ(delegate->changes, 0);
    EXPECT_EQ(main.loop->pendingCount(), 0u);
}

TEST_F(WatcherFixture, AGoneDelegateHearsNothingAndTheWatcherStaysQuiet)
{
    watch(1);
    delegate.reset();
    writeFile(tree.path / "file");
    ASSERT_TRUE(eventually([&] { return main.loop->pendingCount() > 0; }));
    main.clock->advance(1.5);
    EXPECT_GT(main.loop->runUntilIdle(), 0u);
}

TEST_F(WatcherFixture, FoldersFollowedThroughRenamesCreationsAndMovesOut)
{
    test::TempFolder outside;
    fs::create_directories(tree.path / "a" / "b");
    watch(3);

    fs::rename(tree.path / "a", tree.path / "c");
    deliverBatch();
    EXPECT_EQ(delegate->changes, 1);
    EXPECT_EQ(watcher->watchCount(), 3u);
    // The renamed folder's own folder still reports, under its new path.
    writeFile(tree.path / "c" / "b" / "inside");
    deliverBatch();
    EXPECT_EQ(delegate->changes, 2);

    // A folder made after the start, and one moved in, are watched too.
    fs::create_directory(tree.path / "new");
    fs::create_directories(outside.path / "in" / "deeper");
    fs::rename(outside.path / "in", tree.path / "c" / "in");
    ASSERT_TRUE(eventually([&] { return watcher->watchCount() == 6; })) << watcher->watchCount();
    deliverBatch();
    writeFile(tree.path / "c" / "in" / "deeper" / "file");
    deliverBatch();
    EXPECT_EQ(delegate->changes, 4);

    // A folder moved out of the tree takes its watches with it.
    fs::rename(tree.path / "c" / "b", outside.path / "b");
    ASSERT_TRUE(eventually([&] { return watcher->watchCount() == 5; })) << watcher->watchCount();
    deliverBatch();
    EXPECT_EQ(delegate->changes, 5);
}

namespace {
struct LogLines final : LogDelegate {
    std::vector<std::string> lines;
    void logDidAppend(const std::string& entry) override { lines.push_back(entry); }
};
} // namespace

TEST_F(WatcherFixture, TheWatchLimitCoversTheNearestFoldersAndIsLoggedOnce)
{
    for (const char* sub : {"s1", "s2", "s3"})
        for (const char* deeper : {"d1", "d2"})
            fs::create_directories(tree.path / sub / deeper);
    auto log = std::make_shared<LogLines>();
    Logger::shared().addDelegate(log);

    watch(4, {.watchLimit = 4});
    EXPECT_FALSE(watcher->coversWholeTrees());
    // The log line reaches its observers through the main queue: out of the way of the batches.
    ASSERT_TRUE(main.loop->runUntil([&] { return !log->lines.empty(); }));
    // The root and its three folders are the ones watched.
    writeFile(tree.path / "s3" / "file");
    deliverBatch();
    EXPECT_EQ(delegate->changes, 1);

    // A new folder finds the limit reached again: still one log line.
    fs::create_directory(tree.path / "s1" / "more");
    deliverBatch();
    EXPECT_EQ(watcher->watchCount(), 4u);
    main.loop->runUntilIdle();
    int limitLines = 0;
    for (const auto& line : log->lines)
        limitLines += line.find("limit of 4 folder watches") != std::string::npos;
    EXPECT_EQ(limitLines, 1);
}

TEST_F(WatcherFixture, AWatchedFolderRemovedIsOneChangeAndLeavesNoWatch)
{
    fs::create_directories(tree.path / "shown" / "inner");
    watch(3);
    fs::remove_all(tree.path / "shown");
    ASSERT_TRUE(eventually([&] { return watcher->watchCount() == 1; })) << watcher->watchCount();
    deliverBatch();
    EXPECT_EQ(delegate->changes, 1);
}

TEST_F(WatcherFixture, NewPathsReplaceTheEarlierOnes)
{
    fs::create_directories(tree.path / "first");
    fs::create_directories(tree.path / "second");
    watcher = FSEventsWatcher::make(1.5);
    watcher->setDelegate(delegate);
    watcher->setPaths({(tree.path / "first").string()});
    watcher->setPaths({(tree.path / "second").string()});
    ASSERT_TRUE(eventually([&] { return watcher->watchCount() == 1; }));
    const auto before = watcher->eventsRead();
    writeFile(tree.path / "first" / "unseen");
    writeFile(tree.path / "second" / "seen");
    ASSERT_TRUE(eventually([&] { return watcher->eventsRead() >= before + 3; }));
    deliverBatch();
    EXPECT_EQ(delegate->changes, 1);
    EXPECT_EQ(watcher->eventsRead(), before + 3);
}

TEST_F(WatcherFixture, ChangesTheProgramNotedAreLeftOutWhileTheNoteLasts)
{
    // Notes age on the shared clock: this one stands still until the test moves it.
    Clock::setShared(main.clock);
    writeFile(tree.path / "mine");
    fs::create_directories(tree.path / "folder" / "inner");
    watch(3);
    const auto before = watcher->eventsRead();
    ASSERT_EQ(removeItem((tree.path / "mine").string()), std::nullopt);
    ASSERT_EQ(removeItem((tree.path / "folder").string()), std::nullopt);
    ASSERT_TRUE(eventually([&] { return watcher->eventsRead() >= before + 5 && watcher->watchCount() == 1; }));
    main.clock->advance(1.5);
    main.loop->runUntilIdle();
    EXPECT_EQ(delegate->changes, 0);

    // A note that has run out covers nothing.
    OwnChanges::note((tree.path / "later").string());
    main.clock->advance(OwnChanges::window + 1);
    writeFile(tree.path / "later");
    deliverBatch();
    EXPECT_EQ(delegate->changes, 1);
    Clock::setShared(nullptr);
}

namespace {

// A clock whose uptime holds the thread that asks for it while the gate is shut: the watcher asks for
// each change it reads, so it reads no more and the kernel's queue of events fills.
struct GateClock final : Clock {
    Date now() const override { return Clock::system()->now(); }
    Uptime uptime() const override
    {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        return Clock::system()->uptime();
    }
    bool holdsAThread() const
    {
        std::lock_guard lock(mutex);
        return held > 0;
    }
    void openGate()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable int held = 0;
    bool open = false;
};

} // namespace

TEST_F(WatcherFixture, AfterTheEventQueueOverflowsFoldersMadeMeanwhileAreWatched)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long long queued = 0;
    if (!(limitFile >> queued) || queued <= 0 || queued > 1'000'000)
        GTEST_SKIP() << "inotify's queue size is unknown or too large to fill";
    watch(1);
    auto gate = std::make_shared<GateClock>();
    Clock::setShared(gate);
    // Whatever happens below, the watcher's thread is let go before the watcher is stopped.
    const std::unique_ptr<GateClock, void (*)(GateClock*)> letGo(gate.get(), [](GateClock* held) {
        held->openGate();
        Clock::setShared(nullptr);
    });
    writeFile(tree.path / "first");
    ASSERT_TRUE(eventually([&] { return gate->holdsAThread(); }));
    // A create and a close for each file: more events than the queue holds.
    for (long long i = 0; i <= queued / 2; ++i) {
        const int fd = open((tree.path / ("f" + std::to_string(i))).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    // Its making is lost with the events past the overflow.
    fs::create_directories(tree.path / "made" / "meanwhile");
    gate->openGate();
    ASSERT_TRUE(eventually([&] { return watcher->watchCount() == 3; })) << watcher->watchCount();

    // A change deep in the new folders is read, and the overflow was reported as a change.
    const auto before = watcher->eventsRead();
    writeFile(tree.path / "made" / "meanwhile" / "x");
    ASSERT_TRUE(eventually([&] { return watcher->eventsRead() >= before + 3; }));
    deliverBatch();
    EXPECT_GE(delegate->changes, 1);
}

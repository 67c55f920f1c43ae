/*
 * Runs an FSEventStream over a temporary folder and checks what it reports on the main queue. The
 * stream's thread reads changes in real time, but a batch is delivered only when the test moves
 * the manual clock and runs the main loop. So the tests wait for events to be read, or for a batch
 * to be pending, before they rely on the clock. The fixture gathers the delivered paths and counts
 * the batches.
 */
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fsevents/FSEventStream.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/platform_fsevents/FSEventsTestSupport.h"

using namespace tarnivo;
using test::eventually;
using test::writeFile;
namespace fs = std::filesystem;

extern char** environ;

namespace {

struct StreamFixture : ::testing::Test {
    test::ScopedRunLoop main;
    test::TempFolder tree;
    std::shared_ptr<FSEventStream> stream;
    std::vector<std::string> delivered; // the paths inside the tree, batch after batch
    int batches = 0;
    // The outer optional says whether the stream has answered at all, the inner one holds its
    // failure. A successful start is therefore a set outcome that contains nullopt.
    std::optional<std::optional<FSEventStream::Error>> outcome;

    void open(FSEventStream::Sources sources)
    {
        stream = FSEventStream::make(std::move(sources));
        stream->open(
            [this](std::vector<std::string> paths) {
                EXPECT_TRUE(MainQueue::isMainThread());
                ++batches;
                // The added slash leaves out the folder itself and neighbours that share its
                // beginning, such as /tmp/ab beside /tmp/a. The batch was counted above even if
                // none of its paths pass.
                for (auto& path : paths)
                    if (path.starts_with(tree.path.string() + "/"))
                        delivered.push_back(std::move(path));
            },
            [this](std::optional<FSEventStream::Error> failure) { outcome = failure; });
        ASSERT_TRUE(main.loop->runUntil([&] { return outcome.has_value(); }));
    }
    void openTrees()
    {
        open({.trees = {tree.path.string()}, .fileSystemsAllowed = false});
        ASSERT_EQ(*outcome, std::nullopt);
        ASSERT_EQ(stream->form(), FSEventStream::Form::trees);
    }
    // The batch the stream opened, delivered once its latency has passed on the main queue's clock.
    void deliverBatch()
    {
        // The batch has to be pending before the clock moves: its latency would otherwise start
        // after the jump and still be running when the loop goes idle.
        ASSERT_TRUE(main.loop->runUntil([&] { return main.loop->pendingCount() > 0; }));
        main.clock->advance(1.0);
        main.loop->runUntilIdle();
    }
    // Batch after batch until `done`: each waits for its second on the manual clock.
    void deliverUntil(const std::function<bool()>& done)
    {
        // Every poll moves the clock by a second, so changes spread over several batches all come
        // in without the test knowing how many there are.
        ASSERT_TRUE(main.loop->runUntil([&] {
            main.clock->advance(1.0);
            return done();
        }));
    }
    bool contains(const std::string& path) const
    {
        return std::find(delivered.begin(), delivered.end(), path) != delivered.end();
    }
    std::string at(const char* name) const { return (tree.path / name).string(); }
};

} // namespace

TEST_F(StreamFixture, SavedAndDeletedPathsArriveInTheOrderReadDuplicatesIncluded)
{
    // Made before the stream opens, so that the first report of this path is its removal and the
    // order checks below hold.
    writeFile(tree.path / "old");
    openTrees();
    for (int i = 0; i < 3; ++i)
        writeFile(tree.path / "saved");
    fs::remove(tree.path / "old");
    fs::create_directory(tree.path / "folder");
    deliverUntil([&] { return contains(at("folder")); });
    // A folder made after the start is watched as well.
    writeFile(tree.path / "folder" / "inner");
    deliverUntil([&] { return contains(at("folder/inner")); });

    // Each save is its own close, at least; the kernel folds only repeats in a row.
    EXPECT_GE(std::count(delivered.begin(), delivered.end(), at("saved")), 3);
    // A path that never arrived gives end(), which is less than nothing, so a missing left-hand
    // path fails its check.
    auto first = [&](const char* name) { return std::find(delivered.begin(), delivered.end(), at(name)); };
    EXPECT_LT(first("saved"), first("old"));
    EXPECT_LT(first("old"), first("folder"));
    EXPECT_LT(first("folder"), first("folder/inner"));
}

TEST_F(StreamFixture, NothingArrivesWhileStoppedAndChangesArriveAgainAfterStart)
{
    openTrees();
    writeFile(tree.path / "beforePause");
    ASSERT_TRUE(main.loop->runUntil([&] { return main.loop->pendingCount() > 0; }));
    // A batch still open when the stream stops is dropped with it.
    stream->stop();
    EXPECT_TRUE(stream->isStopped());
    writeFile(tree.path / "whilePaused");
    // Two files with three events each make six. The stopped stream goes on reading, and waiting
    // for all six keeps the paused write from being read after start and reported as new.
    ASSERT_TRUE(eventually([&] { return stream->eventsRead() >= 6; }));
    main.clock->advance(5.0);
    main.loop->runUntilIdle();
    stream->start();
    main.clock->advance(5.0);
    main.loop->runUntilIdle();
    EXPECT_EQ(batches, 0);
    EXPECT_EQ(main.loop->pendingCount(), 0u);

    writeFile(tree.path / "afterContinue");
    // Six events came before, and this file adds three. All are read before the clock moves, so
    // one batch carries the same path three times.
    ASSERT_TRUE(eventually([&] { return stream->eventsRead() >= 9; }));
    deliverBatch();
    EXPECT_EQ(delivered, std::vector<std::string>(3, at("afterContinue")));
}

TEST_F(StreamFixture, InvalidateEndsTheThreadAndDropsWhatIsOnItsWay)
{
    openTrees();
    writeFile(tree.path / "first");
    ASSERT_TRUE(main.loop->runUntil([&] { return main.loop->pendingCount() > 0; }));
    EXPECT_EQ(test::threadsNamed("FSEventStream"), 1);
    stream->invalidate();
    // Checked at once, without waiting: invalidate may not return before the thread has ended.
    EXPECT_EQ(test::threadsNamed("FSEventStream"), 0);
    writeFile(tree.path / "after");
    main.clock->advance(5.0);
    main.loop->runUntilIdle();
    EXPECT_EQ(batches, 0);
    // An ended stream stays ended.
    stream->start();
    stream->invalidate();
}

TEST_F(StreamFixture, AStreamWithNothingToWatchFailsToStart)
{
    open({.trees = {at("missing")}, .fileSystemsAllowed = false});
    EXPECT_EQ(*outcome, FSEventStream::Error::startStreamFailed);
    EXPECT_EQ(stream->form(), std::nullopt);
}

TEST_F(StreamFixture, WholeFileSystemsReportOtherProgramsChangesButNotTheirOwn)
{
    open({.fileSystems = {tree.path.string()}, .trees = {tree.path.string()}});
    ASSERT_EQ(*outcome, std::nullopt);
    // The open succeeds in either form, because the tree was given as well. Only the form tells
    // whether whole file systems are being watched.
    if (stream->form() != FSEventStream::Form::fileSystems)
        GTEST_SKIP() << "this process may not watch whole file systems";
    writeFile(tree.path / "mine");
    const std::string theirs = at("theirs");
    char touch[] = "touch";
    std::vector<char*> argv{touch, const_cast<char*>(theirs.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "touch", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    // A child that exited with 0 has made its file, so the wait below has something to find.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Other programs keep changing the file system meanwhile: batch after batch until ours is in.
    deliverUntil([&] { return contains(theirs); });
    // The test's own file was written before the other program's, so its report would have arrived
    // by now.
    EXPECT_FALSE(contains(at("mine")));
}

/*
 * Follows changed paths from the file system, or handed over directly with addNewItems, until they
 * are rows of a UINodeModel. Rows arrive through the run loop, so the tests pump it until the
 * model shows the expected count. The fixture watches one temporary tree, and startOnTree must
 * have succeeded before real file changes are made or the pause button is tried.
 */
#include "actions/DiskActivityFeed.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

struct DiskActivityFeedTest : ::testing::Test {
    ~DiskActivityFeedTest() override
    {
        // The feed goes before the model it fills is stopped. The shared clock is reset because
        // one test installs its own, which must not outlast that test.
        feed.reset();
        model->stop();
        Clock::setShared(nullptr);
    }
    std::vector<std::string> rowPaths() const
    {
        std::vector<std::string> paths;
        for (const auto& node : model->displayItems())
            paths.push_back(node->fileURL);
        // The order of the rows is not what these tests check.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    void pumpUntilRows(std::size_t count)
    {
        ASSERT_TRUE(main.loop->runUntil([&] { return model->displayItems().size() == count; }))
            << model->displayItems().size();
    }
    void startOnTree()
    {
        // The outer optional says whether start has answered yet, the inner one holds the failure,
        // if there was one.
        std::optional<std::optional<FSEventStream::Error>> outcome;
        feed->start([&](auto failure) { outcome = failure; });
        ASSERT_TRUE(main.loop->runUntil([&] { return outcome.has_value(); }));
        ASSERT_EQ(*outcome, std::nullopt);
    }

    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    test::TempFolder tree;
    DefaultsStore defaults{""};
    // The model keeps a pointer to the defaults and the feed is built on the model, so the three
    // are declared in this order.
    std::shared_ptr<UINodeModel> model = UINodeModel::create({.defaults = &defaults});
    std::unique_ptr<DiskActivityFeed> feed = std::make_unique<DiskActivityFeed>(
        model, FSEventStream::Sources{.trees = {tree.path.string()}, .fileSystemsAllowed = false});
};

TEST_F(DiskActivityFeedTest, AFileSavedThreeTimesIsOneRowAndADeletedOneStillARow)
{
    // Made before the stream starts, so that only its removal happens while the tree is being
    // watched.
    std::ofstream(tree.path / "gone") << "x";
    startOnTree();
    for (int i = 0; i < 3; ++i)
        std::ofstream(tree.path / "saved") << i;
    fs::remove(tree.path / "gone");
    // Batch after batch until both paths are in: each batch waits for its second on the manual clock.
    ASSERT_TRUE(main.loop->runUntil([&] {
        main.clock->advance(1.0);
        return model->displayItems().size() == 2;
    }));
    EXPECT_EQ(rowPaths(), (std::vector<std::string>{(tree.path / "gone").string(), (tree.path / "saved").string()}));

    // A batch naming known paths again adds no row.
    feed->addNewItems({(tree.path / "saved").string(), (tree.path / "new").string(), (tree.path / "saved").string()});
    pumpUntilRows(3);
}

TEST_F(DiskActivityFeedTest, PastTheLimitTheOldestRowsLeave)
{
    auto clock = std::make_shared<ManualClock>();
    Clock::setShared(clock);
    feed->addNewItems({"/activity/oldest"});
    pumpUntilRows(1);
    // Makes the first row one second older than all that follow. With maxItems more paths there is
    // one row too many, and it is the older one that has to leave.
    clock->advance(1.0);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < DiskActivityFeed::maxItems; ++i)
        paths.push_back("/activity/" + std::to_string(i));
    feed->addNewItems(paths);
    // The count alone would also be right if one of the newer rows had left instead.
    ASSERT_TRUE(main.loop->runUntil([&] {
        const auto& rows = model->displayItems();
        return rows.size() == DiskActivityFeed::maxItems &&
               std::none_of(rows.begin(), rows.end(),
                            [](const auto& row) { return row->fileURL == "/activity/oldest"; });
    }));
}

TEST_F(DiskActivityFeedTest, ThePauseButtonTogglesItsTitleOnceTheStreamRuns)
{
    EXPECT_EQ(feed->stopStartButton(), std::nullopt);
    EXPECT_FALSE(feed->isPaused());
    startOnTree();
    // The press returns the title the button shows next: pausing gives Continue, and going on
    // gives Pause.
    EXPECT_EQ(feed->stopStartButton(), "Continue");
    EXPECT_TRUE(feed->isPaused());
    EXPECT_EQ(feed->stopStartButton(), "Pause");
    EXPECT_FALSE(feed->isPaused());
    feed->close();
    EXPECT_EQ(feed->stopStartButton(), std::nullopt);
}

TEST_F(DiskActivityFeedTest, ClearEmptiesTheListAndLaterChangesFillItAgain)
{
    feed->addNewItems({"/activity/a", "/activity/b"});
    pumpUntilRows(2);
    feed->clearButton();
    pumpUntilRows(0);
    feed->addNewItems({"/activity/c"});
    pumpUntilRows(1);
    // The rows from before the clearing do not come back with the new one.
    EXPECT_EQ(rowPaths(), std::vector<std::string>{"/activity/c"});
}

TEST_F(DiskActivityFeedTest, TheWholeSystemIsRootAndTheUsersVolumesElseHomeAndTheVolumes)
{
    // Fixed here so that the expected trees do not depend on the account running the test.
    setenv("HOME", "/home/someone", 1);
    const auto sources = DiskActivityFeed::systemSources({"/", "/media/someone/Stick"});
    EXPECT_EQ(sources.fileSystems, (std::vector<std::string>{"/", "/media/someone/Stick"}));
    // The trees take the home folder in place of the root, while the volume appears in both lists.
    EXPECT_EQ(sources.trees, (std::vector<std::string>{"/home/someone", "/media/someone/Stick"}));
    EXPECT_TRUE(sources.fileSystemsAllowed);
}

} // namespace
} // namespace tarnivo

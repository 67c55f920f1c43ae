/*
 * Tests the deletion of result rows, from the question to the user up to the rows leaving the
 * model. The Deletor reaches the outside through callbacks that ask, show an error and remove one
 * path, and it reports its progress as an item of the ActivityController. The removals run beside
 * the test's thread, whose run loop has to be turned for the model and the activities to change.
 * The first removal waits at a Blocker, so a test that confirms a deletion has to call runToTheEnd
 * to let it go on.
 */
#include "results/Deletor.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/ActivityItem.h"
#include "core/Blocker.h"
#include "platform/fs/FileRemoval.h"
#include "results/UINodeModel.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/results/ResultsTestSupport.h"

namespace tarnivo {
namespace {

namespace fs = std::filesystem;
using test::result;
using test::row;

struct DeletorFixture : ::testing::Test {
    test::ScopedRunLoop main;
    test::TempFolder tree;
    // Stays above the model, which holds a bare pointer into it: members are destroyed in reverse
    // order, so the model's own reference goes first.
    std::unique_ptr<DefaultsStore> defaults = test::memoryDefaults();
    std::shared_ptr<UINodeModel> model = UINodeModel::create({defaults.get(), [] { return false; }});
    std::shared_ptr<ActivityController> activities = ActivityController::make();
    std::vector<Error> shownErrors;
    std::vector<Deletor::Confirmation> asked;
    bool answer = true;
    // The first removal waits here, so the test sees the run's Activity item while it works.
    Blocker firstRemoval;
    // Atomic because the removal callback raises it on the worker's side while the test polls it.
    std::atomic<int> removals{0};

    // The body runs before any member is destroyed, so the run loop is still there for the model's
    // release.
    ~DeletorFixture() override { test::releaseModel(main, model); }

    Deletor deletor()
    {
        // The callbacks hold the fixture's this pointer, so a run has to be over before the
        // fixture goes away.
        return Deletor({[this](const Deletor::Confirmation& c) {
                            asked.push_back(c);
                            return answer;
                        },
                        [this](const Error& e) { shownErrors.push_back(e); },
                        [this](const std::string& path) {
                            // The count is raised before the wait, so it already reads 1 while the
                            // first removal is held, which is what runToTheEnd looks for. Later
                            // removals see 1 or more and do not wait.
                            if (removals++ == 0)
                                firstRemoval.wait();
                            return removeItem(path);
                        },
                        activities});
    }
    std::vector<UINode::Ptr> rows(const std::vector<std::string>& names)
    {
        std::vector<UINode::Ptr> nodes;
        for (const auto& name : names) {
            const std::string path = (tree.path / name).string();
            // Such a name gets a row but no file, so its removal fails.
            if (!name.starts_with("missing"))
                std::ofstream(path) << "x";
            nodes.push_back(row(result(path)));
        }
        const std::size_t before = model->displayItems().size();
        model->addMoreNodes(nodes);
        // The rows show up only as the loop runs. The earlier count is added, so a second call
        // works too: with 1 row there and 3 new ones it waits for 4.
        EXPECT_TRUE(main.loop->runUntil([&] { return model->displayItems().size() == before + nodes.size(); }));
        return nodes;
    }
    // The run's item, once registered; the run then goes on and the item is kept to be read at its end.
    std::shared_ptr<ActivityItem> runToTheEnd(const std::function<void(ActivityItem&)>& whileWorking = {})
    {
        EXPECT_TRUE(main.loop->runUntil([&] { return !activities->items().empty(); }));
        auto item = activities->items().front();
        if (whileWorking) {
            // While the first item is being removed: the item may be listed before the work begins.
            EXPECT_TRUE(main.loop->runUntil([&] { return removals.load() > 0; }));
            whileWorking(*item);
        }
        // Comes after whileWorking, so whatever that does takes effect while the first removal is
        // still under way.
        firstRemoval.unblock();
        EXPECT_TRUE(main.loop->runUntil([&] { return item->isRemoved(); }));
        main.loop->runUntil([&] { return activities->items().empty(); });
        return item;
    }
};

TEST_F(DeletorFixture, TheAlertNamesTheFirstItemAndCountsTheOthers)
{
    const auto one = rows({"report.txt"});
    EXPECT_EQ(Deletor::confirmationFor(one),
              (Deletor::Confirmation{"Are you sure you want to delete \u201creport.txt\u201d?",
                                     "This item will be deleted immediately. You can\u2019t undo this action."}));
    const auto three = rows({"a", "b", "c"});
    // The first row is named and the others are counted, so 3 rows give "2 other item(s)".
    EXPECT_EQ(Deletor::confirmationFor(three),
              (Deletor::Confirmation{"Are you sure you want to delete \u201ca\u201d and 2 other item(s)?",
                                     "These items will be deleted immediately. You can\u2019t undo this action."}));
}

TEST_F(DeletorFixture, NothingAskedOrDeletedWithoutRowsOrConfirmation)
{
    // With no rows the user is not even asked.
    deletor().deleteUI({}, model);
    EXPECT_TRUE(asked.empty());
    answer = false;
    deletor().deleteUI(rows({"kept"}), model);
    EXPECT_EQ(asked.size(), 1u);
    // Gives work started by mistake the chance to run, so that the checks below would notice it.
    main.loop->runUntilIdle();
    EXPECT_TRUE(fs::exists(tree.path / "kept"));
    EXPECT_TRUE(activities->items().empty());
    // An inert deletor asks nobody and deletes nothing.
    Deletor().deleteUI(rows({"kept2"}), model);
    EXPECT_TRUE(fs::exists(tree.path / "kept2"));
}

TEST_F(DeletorFixture, TheFirstFailureStopsTheRunAndIsShownOnce)
{
    const auto nodes = rows({"one", "missing", "three", "four", "five"});
    // The Deletor is a temporary that is gone after this line, while its run is still held at the
    // first removal. The run therefore has to own all that it needs.
    deletor().deleteUI(nodes, model);
    const auto item = runToTheEnd();
    EXPECT_EQ(item->displayTitle(), "Deleting 5 Item(s)");
    // The item that failed counts as done: "one" and "missing" make 2 of 5, and the other three
    // are not tried.
    EXPECT_EQ(item->completedUnitCount(), 2);
    EXPECT_EQ(item->totalUnitCount(), 5);
    ASSERT_EQ(shownErrors.size(), 1u);
    EXPECT_EQ(shownErrors.front().code, ENOENT);
    EXPECT_FALSE(fs::exists(tree.path / "one"));
    for (const char* kept : {"three", "four", "five"})
        EXPECT_TRUE(fs::exists(tree.path / kept)) << kept;
    // Only the row of the deleted file leaves the model, 5 - 1 = 4; the row whose removal failed
    // stays.
    ASSERT_TRUE(main.loop->runUntil([&] { return model->displayItems().size() == 4; }));
    EXPECT_EQ(test::names(model->displayItems()), (std::vector<std::string>{"five", "four", "missing", "three"}));
}

TEST_F(DeletorFixture, ACancelTakesEffectBeforeTheNextItem)
{
    deletor().deleteUI(rows({"a", "b", "c"}), model);
    // The cancel arrives while "a" is being removed. That removal is still finished and counted,
    // "b" is not begun, and no error is shown.
    const auto item = runToTheEnd([](ActivityItem& working) { working.cancel(); });
    EXPECT_EQ(removals.load(), 1);
    EXPECT_EQ(item->completedUnitCount(), 1);
    EXPECT_TRUE(shownErrors.empty());
    EXPECT_FALSE(fs::exists(tree.path / "a"));
    EXPECT_TRUE(fs::exists(tree.path / "b"));
}

TEST_F(DeletorFixture, FoundItemsAreNotFilesOfTheirOwn)
{
    std::ofstream(tree.path / "mail.mbox") << "x";
    FoundItem message;
    message.type = FoundItem::Category::message;
    message.title = "Hello";
    // The row stands for a message inside the file whose path it carries. Deleting by that path
    // would take the whole mailbox, so the row is left out, and with nothing else to delete no
    // question is asked.
    auto found = std::make_shared<UINode>(message, std::vector<std::string>{}, (tree.path / "mail.mbox").string(),
                                          EnvironmentWindow{}, nullptr);
    deletor().deleteUI({found}, model);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(fs::exists(tree.path / "mail.mbox"));
}

} // namespace
} // namespace tarnivo

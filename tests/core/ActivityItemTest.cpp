/*
 * Tests a single activity item: registration, the limits on its values, the texts made from them,
 * cancelling, and how saves reach the displayed copy. Setters change the item's own values at
 * once, while save publishes them to observers at a limited rate. The clock and the run loop are
 * under the test's control, so delayed work happens only after the clock is advanced and the loop
 * is run.
 */
#include "core/ActivityItem.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/ActivityController.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {

namespace {

// Records the id of each item it is asked to cancel and does nothing else, so a test can tell
// whether the owner or the callback was reached. It holds ids, not items, and so keeps none alive.
class Owner : public ActivityItemCancelProtocol {
  public:
    void cancel(ActivityItem& item) override { cancelled.push_back(item.id); }
    std::vector<Uuid> cancelled;
};

} // namespace

class ActivityItemTest : public ::testing::Test {
  protected:
    void SetUp() override { Clock::setShared(main.clock); }
    // The shared clock outlives the fixture, so the system one is put back for later tests.
    void TearDown() override { Clock::setShared(Clock::system()); }

    std::shared_ptr<ActivityItem> makeItem(std::weak_ptr<ActivityItemCancelProtocol> target = {},
                                           std::string activeVerb = "Searching")
    {
        auto item = ActivityItem::create(std::nullopt, "Find", "Searched", std::move(activeVerb),
                                         ActivityItem::Image::search, false, std::move(target), registry);
        main.loop->runUntilIdle(); // the registration block
        return item;
    }

    test::ScopedRunLoop main;
    std::shared_ptr<ActivityController> registry = ActivityController::make();
};

TEST_F(ActivityItemTest, RegistersAndTakesItsTitleOnTheMainQueue)
{
    // Calls create directly because makeItem would already have run the loop, and the state before
    // that is what is checked first.
    auto item = ActivityItem::create(std::nullopt, "Find", "Searched", "Searching",
                                     ActivityItem::Image::search, false, {}, registry);
    EXPECT_EQ(item->displayTitle(), "");
    EXPECT_TRUE(registry->items().empty());
    main.loop->runUntilIdle();
    EXPECT_EQ(item->displayTitle(), "Find");
    ASSERT_EQ(registry->items().size(), 1u);
    EXPECT_EQ(registry->items()[0], item);
}

TEST_F(ActivityItemTest, PercentagesAreClampedToARange)
{
    auto item = makeItem();
    // NaN needs its own case: its comparisons are all false, so a plain clamp would let it
    // through. An absent percentage stays absent and does not turn into 0.
    const std::pair<std::optional<float>, std::optional<float>> cases[] = {
        {150.0f, 100.0f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f}, {45.5f, 45.5f}, {std::nullopt, std::nullopt}};
    for (auto [written, stored] : cases) {
        item->setCurrentItemPercentage(written);
        EXPECT_EQ(item->currentItemPercentage(), stored);
    }
}

TEST_F(ActivityItemTest, SavesPublishAtMostEveryFifthOfASecondEndingWithTheLatestValues)
{
    auto item = makeItem();
    std::vector<std::optional<std::int64_t>> published;
    // Observers may be called when the displayed values are the same, so the callback compares
    // with the last copy and records real changes only.
    auto last = item->displayed();
    item->addChangeObserver([&] {
        if (item->displayed() != last)
            published.push_back(item->displayed().completedUnitCount);
        last = item->displayed();
    });

    item->setCompletedUnitCount(1);
    item->save(); // the first commit publishes at once
    EXPECT_EQ(published, (std::vector<std::optional<std::int64_t>>{1}));

    // Counting from the first publish at 0 s, the saves come at 0.05 and 0.10 s and share one
    // flush at 0.20 s. Nothing is out at 0.199 s; one millisecond later 3 is published, and the 2
    // in between is never seen.
    main.clock->advance(0.05);
    item->setCompletedUnitCount(2);
    item->save(); // schedules a flush 0.15 s from now
    main.clock->advance(0.05);
    item->setCompletedUnitCount(3);
    item->save(); // the pending flush covers it
    main.loop->runUntilIdle();
    EXPECT_EQ(published.size(), 1u);

    main.clock->advance(0.099);
    main.loop->runUntilIdle();
    EXPECT_EQ(published.size(), 1u);
    main.clock->advance(0.001);
    main.loop->runUntilIdle();
    EXPECT_EQ(published, (std::vector<std::optional<std::int64_t>>{1, 3}));

    // Unchanged values schedule nothing.
    main.clock->advance(0.05);
    // Falls within 0.2 s of the last publish, where a changed value would have scheduled a flush.
    item->save();
    main.clock->advance(1.0);
    main.loop->runUntilIdle();
    EXPECT_EQ(published.size(), 2u);

    // Long after the last commit a change publishes at once again, and cancels nothing stale.
    item->setCompletedUnitCount(4);
    // The loop is not run after this save, so the value must be published within the call itself.
    item->save();
    EXPECT_EQ(published.back(), 4);
}

TEST_F(ActivityItemTest, TheTextsOfTheCounts)
{
    auto item = makeItem();
    struct Case {
        std::optional<std::int64_t> completed;
        std::optional<std::int64_t> total;
        const char* rightText;
    };
    // The percentage is limited but the counts are not: 250 of 200 would be 125 % and shows as
    // 100.0%. A total of 0 is treated like no total, which avoids dividing by zero. 1 of 3 is
    // rounded to 33.3%.
    const Case cases[] = {
        {12, 100, "12 of 100 items. 12.0%"},    {5, std::nullopt, "5 items"},  {0, 0, "0 items"},
        {250, 200, "250 of 200 items. 100.0%"}, {1, 3, "1 of 3 items. 33.3%"}, {std::nullopt, 100, ""},
    };
    for (const auto& c : cases) {
        item->setCompletedUnitCount(c.completed);
        item->setTotalUnitCount(c.total);
        EXPECT_EQ(item->rightText(), c.rightText);
    }

    item->setTotalUnitCount(std::nullopt);
    item->setCompletedUnitCount(std::nullopt);
    EXPECT_EQ(item->shortStatus(), std::nullopt);
    item->setCompletedUnitCount(7);
    // A percentage of zero is left out of the short status, so only the count remains.
    item->setCurrentItemPercentage(0.0f);
    EXPECT_EQ(item->shortStatus(), "7");
    item->setCompletedUnitCount(34);
    // Rounded to one decimal, 45.66 becomes 45.7. The part after the slash is the current item's
    // percentage, not a total.
    item->setCurrentItemPercentage(45.66f);
    EXPECT_EQ(item->shortStatus(), "34/45.7%");
    // A note replaces the numbers altogether, though both are still set.
    item->setStatusNote("Paused while searching");
    EXPECT_EQ(item->shortStatus(), "Paused while searching");

    EXPECT_EQ(item->currentItemSubtitle(), std::nullopt);
    item->setCurrentItemTarget(std::filesystem::path("/home/u/Report.pdf"));
    // The verb is followed by the file name alone, without its folder.
    EXPECT_EQ(item->currentItemSubtitle(), "Searching: Report.pdf");
    auto silent = makeItem({}, "");
    silent->setCurrentItemTarget(std::filesystem::path("/home/u/Report.pdf"));
    EXPECT_EQ(silent->currentItemSubtitle(), "Report.pdf");
}

TEST_F(ActivityItemTest, CancelReachesTheOwnerWhileItLivesElseTheCallback)
{
    auto owner = std::make_shared<Owner>();
    // The item takes the owner as a weak pointer, so the reset further down really destroys it.
    auto item = makeItem(owner);
    int callbackCalls = 0;
    item->setCancelFunc([&](ActivityItem&) { ++callbackCalls; });
    EXPECT_TRUE(item->canCancel());

    item->cancel();
    EXPECT_TRUE(item->hasCanceled());
    EXPECT_EQ(owner->cancelled, std::vector<Uuid>{item->id});
    EXPECT_EQ(callbackCalls, 0);

    owner.reset(); // the item never kept its owner alive
    // The item is already marked as cancelled, yet a second cancel still goes through, now to the
    // callback because the owner is gone.
    item->cancel();
    EXPECT_EQ(callbackCalls, 1);

    auto orphan = makeItem();
    // With neither owner nor callback nobody can act on a cancel, but the call below still sets
    // the mark.
    EXPECT_FALSE(orphan->canCancel());
    orphan->cancel();
    main.loop->runUntilIdle();
    EXPECT_TRUE(orphan->hasCanceled());
    EXPECT_FALSE(orphan->isRemoved()); // the owner removes it
    // Both items are still registered, as cancelling takes neither out of the list.
    EXPECT_EQ(registry->items().size(), 2u);
}

} // namespace tarnivo

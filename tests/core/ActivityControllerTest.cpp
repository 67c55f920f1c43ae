/*
 * Tests the registry of running activities with a clock and run loop that move only when told to.
 * Items register themselves through the loop, so a test makes an item, runs the loop, and then
 * advances time to reach a deadline. The fixture counts status notices and replaces the window
 * with two hooks and a flag, which shows when the registry opens or closes it. Each test has its
 * own registry, but the clock and the notification center are shared and are put back in TearDown.
 */
#include "core/ActivityController.h"

#include <gtest/gtest.h>

#include "core/NotificationCenter.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {

class ActivityControllerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Clock::setShared(main.clock);
        observer = NotificationCenter::defaultCenter().addObserver(
            ActivityController::StatusChangedNotification, [this](const Notification&) { ++notices; });
        // The first hook returns whether the window was hidden before the call. The registry uses
        // that answer to decide whether an item counts as having opened the window.
        registry->setWindowHooks({[this](bool orderFront) {
                                      showCalls.push_back(orderFront);
                                      bool wasHidden = !windowVisible;
                                      windowVisible = true;
                                      return wasHidden;
                                  },
                                  [this] {
                                      ++closeCalls;
                                      windowVisible = false;
                                  }});
    }
    void TearDown() override
    {
        // The observer captures this, so it must be gone from the shared center before the fixture
        // is destroyed.
        NotificationCenter::defaultCenter().removeObserver(observer);
        Clock::setShared(Clock::system());
    }

    // The item is not registered yet on return; the caller has to run the loop first.
    std::shared_ptr<ActivityItem> makeItem(bool autoShow = false, std::optional<Uuid> parent = std::nullopt)
    {
        return ActivityItem::create(parent, "Cache", "Cached", "Caching", ActivityItem::Image::cache,
                                    autoShow, {}, registry);
    }
    void advance(double seconds)
    {
        // The clock moves first, so work that falls due within the step runs in the same call.
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
    }

    test::ScopedRunLoop main;
    std::shared_ptr<ActivityController> registry = ActivityController::make();
    NotificationCenter::ObserverID observer = 0;
    int notices = 0;
    std::vector<bool> showCalls;
    int closeCalls = 0;
    bool windowVisible = false;
};

TEST_F(ActivityControllerTest, SavingTwiceRegistersOnceInArrivalOrder)
{
    auto first = makeItem();
    auto second = makeItem();
    main.loop->runUntilIdle();
    // The item is registered already, so this save must neither add it again nor move it behind
    // the second.
    first->save();
    main.loop->runUntilIdle();
    ASSERT_EQ(registry->items().size(), 2u);
    EXPECT_EQ(registry->items()[0], first);
    EXPECT_EQ(registry->items()[1], second);
}

TEST_F(ActivityControllerTest, ABurstOfSavesPostsOneNotice250msAfterTheFirst)
{
    int itemChanges = 0;
    registry->addItemsObserver([&] { ++itemChanges; });
    auto item = makeItem();
    main.loop->runUntilIdle(); // registered: the coalesced update starts
    EXPECT_EQ(itemChanges, 1);
    // Saves at 0.05, 0.10, 0.15 and 0.20 s after registration. If each one restarted the wait, the
    // notice would come at 0.45 s instead of 0.25 s.
    for (int i = 0; i < 4; ++i) {
        advance(0.05);
        item->setCompletedUnitCount(i);
        item->save();
    }
    advance(0.049); // 0.249 s after the first
    EXPECT_EQ(notices, 0);
    advance(0.001);
    EXPECT_EQ(notices, 1);
    advance(1.0);
    EXPECT_EQ(notices, 1);
    // A later save starts the next coalesced update.
    item->save();
    // Lets the save reach the registry before time moves, so the new 0.25 s are counted from here.
    main.loop->runUntilIdle();
    advance(0.25);
    EXPECT_EQ(notices, 2);
}

TEST_F(ActivityControllerTest, RemovingTheLastItemPostsAtOnceAndCancelsThePendingUpdate)
{
    auto item = makeItem();
    main.loop->runUntilIdle();
    // Well inside the 0.25 s wait, so an update is still pending when the item goes.
    advance(0.1);
    item->remove();
    main.loop->runUntilIdle();
    EXPECT_TRUE(item->isRemoved());
    EXPECT_TRUE(registry->items().empty());
    EXPECT_EQ(notices, 2); // the removal's own, and the woken update's
    // Passes the moment at which the pending update would have fallen due; it must not post a
    // third notice.
    advance(1.0);
    EXPECT_EQ(notices, 2);

    item->save(); // a removed item never registers again
    main.loop->runUntilIdle();
    EXPECT_TRUE(registry->items().empty());
}

TEST_F(ActivityControllerTest, AnItemRemovedBeforeItsFirstSaveIsNeverRegistered)
{
    auto item = makeItem();
    item->remove(); // before the registration block ran
    main.loop->runUntilIdle();
    EXPECT_TRUE(item->isRemoved());
    EXPECT_TRUE(registry->items().empty());
    // The removal is announced even though the item was never in the list.
    EXPECT_EQ(notices, 1);
}

TEST_F(ActivityControllerTest, AutoShowAfterTwoSecondsOnlyForItemsStillRunning)
{
    auto quick = makeItem(true);
    main.loop->runUntilIdle();
    // Just short of the two seconds; the next step goes past them with the item already removed.
    advance(1.9);
    quick->remove();
    advance(1.0);
    EXPECT_TRUE(showCalls.empty()); // never asked for the window

    auto slow = makeItem(true);
    auto other = makeItem(false);
    main.loop->runUntilIdle();
    advance(2.0);
    EXPECT_EQ(showCalls, std::vector<bool>{false}); // shown without bringing it forward
    // The window was hidden when the hook ran, so this item is marked as the one that opened it.
    EXPECT_TRUE(slow->didAutoShowController());

    slow->remove();
    main.loop->runUntilIdle();
    EXPECT_EQ(closeCalls, 0); // another item still runs
    // The window closes only when the last item to leave is one that opened it. Here "slow" opened
    // it but left while "other" was running, and "other" never opened it.
    other->remove();
    main.loop->runUntilIdle();
    EXPECT_EQ(closeCalls, 0); // that one did not open the window

    windowVisible = false; // the user closes it
    registry->setWindowClosedManually(true);
    // Registering a new item clears the closed-by-hand mark, so this one may show the window
    // again.
    auto last = makeItem(true);
    main.loop->runUntilIdle();
    advance(2.0);
    EXPECT_TRUE(last->didAutoShowController());
    last->remove();
    main.loop->runUntilIdle();
    EXPECT_EQ(closeCalls, 1);
}

TEST_F(ActivityControllerTest, AWindowAlreadyVisibleIsNotMarkedAsOpenedByTheItem)
{
    windowVisible = true;
    auto item = makeItem(true);
    main.loop->runUntilIdle();
    advance(2.0);
    // The registry still asks for the window; the hook's false answer is what keeps the item
    // unmarked.
    EXPECT_EQ(showCalls.size(), 1u);
    EXPECT_FALSE(item->didAutoShowController());
    item->remove();
    main.loop->runUntilIdle();
    EXPECT_EQ(closeCalls, 0);
}

TEST_F(ActivityControllerTest, ClosingTheWindowSuppressesEarlierAutoShowsUntilTheNextItem)
{
    auto early = makeItem(true);
    main.loop->runUntilIdle();
    advance(0.5);
    registry->setWindowClosedManually(true);
    // 2.5 s after registration, so the early item's deadline has passed without a call.
    advance(2.0);
    EXPECT_TRUE(showCalls.empty());

    auto next = makeItem(true);
    main.loop->runUntilIdle();
    EXPECT_FALSE(registry->windowClosedManually());
    advance(2.0);
    // Just the new item's call: clearing the mark does not bring back the show that was
    // suppressed.
    EXPECT_EQ(showCalls.size(), 1u);
}

TEST_F(ActivityControllerTest, FindsTheFirstActivityOfAParent)
{
    Uuid cache = Uuid::random();
    // Has no parent and is registered first, so the lookup has to pass over it.
    auto none = makeItem(false);
    auto first = makeItem(false, cache);
    auto second = makeItem(false, cache);
    main.loop->runUntilIdle();
    EXPECT_EQ(registry->isActivityForID(cache), first);
    EXPECT_EQ(registry->isActivityForID(Uuid::random()), nullptr);
    first->remove();
    main.loop->runUntilIdle();
    EXPECT_EQ(registry->isActivityForID(cache), second);
}

} // namespace tarnivo

/*
 * Checks the life of a query apart from a real index: when it may start, when its observer hears
 * of results, how disabled updates are held back, and what stopping or destroying it ends. A
 * hand-driven backend delivers results on demand, and the observer's notifications are recorded.
 * They go through the main queue, so the tests run the loop after a delivery and before looking at
 * its effect. The last test covers how the shared index is chosen and replaced.
 */
#include "platform/metadata/MetadataQuery.h"
#include "platform/metadata/NoMetadataIndex.h"

#include "core/MainQueue.h"
#include "core/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarnivo {
namespace {

using Notification = MetadataQuery::Notification;

// A backend the test drives by hand.
class ManualMetadataQuery final : public MetadataQuery {
  public:
    // Plays the backend's part by handing over `count` items with the paths /f0, /f1 and so on.
    // The differing counts let a test tell which delivery the query now shows.
    void deliver(std::size_t count)
    {
        Results results;
        for (std::size_t i = 0; i < count; ++i)
            results.push_back(std::make_shared<const MetadataItem>(
                std::map<std::string, MetadataValue>{{MetadataAttribute::path, "/f" + std::to_string(i)}},
                false));
        deliverResults(std::move(results));
    }
    int starts = 0;
    int stops = 0;

  protected:
    void startGathering(const MetadataPredicate&, const std::vector<std::string>&) override { ++starts; }
    void stopGathering() override { ++stops; }
};

// Binds a fresh run loop as the main queue for each test, so posted work runs only when the test
// runs the loop.
class MetadataQueryTest : public ::testing::Test {
  protected:
    void SetUp() override { MainQueue::bind(runLoop); }
    void TearDown() override { MainQueue::unbind(); }

    void observe(MetadataQuery& query)
    {
        query.setObserver([this](Notification n) { notifications.push_back(n); });
    }

    std::shared_ptr<RunLoop> runLoop = std::make_shared<RunLoop>();
    std::vector<Notification> notifications;
};

TEST_F(MetadataQueryTest, WithoutAnIndexGatheringFinishesAtOnceWithNothing)
{
    NoMetadataIndex index;
    EXPECT_FALSE(index.hasIndex());
    auto query = index.makeQuery();
    observe(*query);
    EXPECT_FALSE(query->startQuery()) << "no predicate yet";
    query->setPredicate(MetadataPredicate::parse("kMDItemFSName like[cd] '*a*'"));
    ASSERT_TRUE(query->startQuery());
    EXPECT_FALSE(query->startQuery());
    EXPECT_TRUE(notifications.empty()) << "notifications come through the main queue, never inside the call";
    runLoop->runUntilIdle();
    EXPECT_EQ(notifications, std::vector<Notification>{Notification::didFinishGathering});
    EXPECT_EQ(query->resultCount(), 0u);
    // An index past the end gives null.
    EXPECT_EQ(query->result(0), nullptr);
    EXPECT_FALSE(query->isGathering());
    query->stopQuery();
    EXPECT_TRUE(query->isStopped());
}

TEST_F(MetadataQueryTest, UpdatesWaitWhileDisabledAndStopEndsThem)
{
    auto query = std::make_shared<ManualMetadataQuery>();
    observe(*query);
    query->setPredicate(MetadataPredicate::parse("a == 1"));
    ASSERT_TRUE(query->startQuery());
    EXPECT_TRUE(query->isGathering());
    // The first delivery after the start ends the gathering; later ones count as updates.
    query->deliver(2);
    runLoop->runUntilIdle();
    EXPECT_EQ(notifications, std::vector<Notification>{Notification::didFinishGathering});
    EXPECT_EQ(query->resultCount(), 2u);
    EXPECT_EQ(*query->result(1)->value<std::string>(MetadataAttribute::path), "/f1");

    query->disableUpdates();
    // Both deliveries are held back and later come out as a single update with the 4 items of the
    // second.
    query->deliver(3);
    query->deliver(4);
    runLoop->runUntilIdle();
    EXPECT_EQ(notifications.size(), 1u);
    EXPECT_EQ(query->resultCount(), 2u) << "results hold still while updates are disabled";
    query->enableUpdates();
    // Enabling updates does not change the results inside the call; they change when the loop
    // runs.
    EXPECT_EQ(query->resultCount(), 2u);
    runLoop->runUntilIdle();
    EXPECT_EQ(notifications,
              (std::vector<Notification>{Notification::didFinishGathering, Notification::didUpdate}));
    EXPECT_EQ(query->resultCount(), 4u) << "the latest change wins";

    query->stopQuery();
    query->stopQuery();
    // The second stop does not reach the backend again.
    EXPECT_EQ(query->stops, 1);
    query->deliver(5);
    runLoop->runUntilIdle();
    EXPECT_EQ(notifications.size(), 2u);
    EXPECT_EQ(query->resultCount(), 4u) << "stopping keeps the results";
}

TEST_F(MetadataQueryTest, ADestroyedQueryHearsNothing)
{
    auto query = std::make_shared<ManualMetadataQuery>();
    observe(*query);
    query->setPredicate(MetadataPredicate::parse("a == 1"));
    query->startQuery();
    query->deliver(1);
    // The delivery is still waiting in the queue when the query goes, so running the loop must
    // neither call the observer nor touch the dead query.
    query.reset();
    runLoop->runUntilIdle();
    EXPECT_TRUE(notifications.empty());
}

TEST(MetadataIndexShared, ASessionWithoutABusHasNoIndex)
{
    // Without these two there is neither a bus address nor a runtime folder in which to look for
    // the default socket.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    // Clearing the shared index makes the next shared() choose one anew, here under the changed
    // environment.
    MetadataIndex::setShared(nullptr);
    auto index = MetadataIndex::shared();
    ASSERT_NE(index, nullptr);
    EXPECT_FALSE(index->hasIndex());
    EXPECT_EQ(MetadataIndex::shared(), index) << "one shared index";

    auto replacement = std::make_shared<NoMetadataIndex>();
    MetadataIndex::setShared(replacement);
    EXPECT_EQ(MetadataIndex::shared(), replacement);
    // Keeps the replacement from leaking into later tests.
    MetadataIndex::setShared(nullptr);
}

} // namespace
} // namespace tarnivo

/*
 * Checks that a NotifyChannel shares its state words with an adopted copy and that its posts reach
 * the dispatchers registered for a name. Handlers run off the test's thread, so the tests wait on
 * promises and count with atomics. Each change of registration is followed by sync, so that it has
 * taken effect before the next step depends on it.
 */
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "platform/ipc/NotifyChannel.h"
#include "platform/ipc/NotifyDispatcher.h"

namespace tarnivo {
namespace {

const std::vector<std::string> names{"one", "two"};

TEST(NotifyChannel, StateWordsAreSharedWithAnAdoptedCopy)
{
    auto channel = NotifyChannel::create(names);
    ASSERT_TRUE(channel);
    auto adopted = NotifyChannel::adopt(names, channel->descriptors());
    ASSERT_TRUE(adopted);
    int token = -1;
    ASSERT_EQ(channel->registerCheck("two", token), 0u);
    EXPECT_EQ(channel->setState(token, 0x1234'5678'9abc'def0ull), 0u);
    std::uint64_t word = 0;
    // The token came from the other channel object; it is valid here because both were made from
    // the same list of names.
    EXPECT_EQ(adopted->getState(token, word), 0u);
    EXPECT_EQ(word, 0x1234'5678'9abc'def0ull);

    int unknown = 0;
    EXPECT_NE(channel->registerCheck("three", unknown), 0u);
    EXPECT_NE(channel->setState(7, 1), 0u);
    EXPECT_NE(channel->post("three"), 0u);
    // Descriptors that don't fit the names are refused.
    EXPECT_FALSE(NotifyChannel::adopt({"one"}, channel->descriptors()));
}

TEST(NotifyDispatcher, EveryDispatcherOfANameHearsEachPostUntilUnregistered)
{
    auto channel = NotifyChannel::create(names);
    NotifyDispatcher first(channel);
    NotifyDispatcher second(channel);
    std::promise<void> firstHeard, secondHeard;
    std::atomic<int> firstCount{0};
    first.registerForKey("one", [&](const std::string& name) {
        EXPECT_EQ(name, "one");
        // A promise can be fulfilled only once and a second set_value throws, so only the first
        // call sets it.
        if (firstCount++ == 0)
            firstHeard.set_value();
    });
    second.registerForKey("one", [&](const std::string&) { secondHeard.set_value(); });
    first.sync();
    second.sync();
    EXPECT_EQ(channel->post("one"), 0u);
    firstHeard.get_future().wait();
    secondHeard.get_future().wait();

    // Unregistering one dispatcher leaves the other's registration in place.
    second.unregister("one");
    second.sync();
    std::promise<void> heardAgain;
    // Registering the same name again puts this handler to use for the next post.
    first.registerForKey("one", [&](const std::string&) { heardAgain.set_value(); });
    first.sync();
    EXPECT_EQ(channel->post("one"), 0u);
    heardAgain.get_future().wait();
    // The promise is destroyed before the dispatchers, which were declared earlier, so the handler
    // that refers to it is taken out first.
    first.unregister("one");
    first.sync();
}

TEST(NotifyDispatcher, ListenerSlotsRunOutAndComeBack)
{
    auto channel = NotifyChannel::create(names);
    std::atomic<int> errors{0};
    std::vector<std::unique_ptr<NotifyDispatcher>> dispatchers;
    // The loop runs one time more than there are slots, so the last dispatcher finds none free and
    // reports the single error.
    for (int i = 0; i <= NotifyChannel::listenerSlots; ++i) {
        dispatchers.push_back(std::make_unique<NotifyDispatcher>(channel, [&](std::uint32_t) { ++errors; }));
        dispatchers.back()->registerForKey("two", [](const std::string&) {});
        dispatchers.back()->sync();
    }
    EXPECT_EQ(errors, 1);
    dispatchers.front()->unregister("two");
    dispatchers.front()->sync();
    // The dispatcher that was turned away takes the slot the first one gave up, and the error
    // count stays at one.
    dispatchers.back()->registerForKey("two", [](const std::string&) {});
    dispatchers.back()->sync();
    EXPECT_EQ(errors, 1);
}

} // namespace
} // namespace tarnivo

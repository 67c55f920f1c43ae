#include "core/NotificationCenter.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/MainQueue.h"
#include "core/RunLoop.h"

namespace tarnivo {

TEST(NotificationCenter, DeliversByNameAndSenderBeforePostReturns)
{
    NotificationCenter center;
    int sender = 0, otherSender = 0;
    std::vector<std::string> seen;
    center.addObserver("changed", [&](const Notification& n) { seen.push_back("any:" + n.name); });
    center.addObserver(
        "changed", [&](const Notification&) { seen.push_back("sender"); },
        NotificationCenter::Delivery::postingThread, &sender);
    center.post("changed", &otherSender);
    center.post("unrelated");
    EXPECT_EQ(seen, (std::vector<std::string>{"any:changed"}));
    seen.clear();
    Notification withInfo{"changed", &sender, {{"PreviewContent", std::string("text")}}};
    center.addObserver("changed", [&](const Notification& n) {
        seen.push_back(std::any_cast<std::string>(n.userInfo.at("PreviewContent")));
    });
    center.post(withInfo);
    EXPECT_EQ(seen, (std::vector<std::string>{"any:changed", "sender", "text"}));
}

TEST(NotificationCenter, ARemovedObserverIsNotCalledAgainEvenDuringAPost)
{
    NotificationCenter center;
    int first = 0, second = 0;
    NotificationCenter::ObserverID secondID = 0;
    center.addObserver("n", [&](const Notification&) {
        ++first;
        center.removeObserver(secondID); // removes a later observer of the same post
        center.addObserver("n", [&](const Notification&) { ++second; }); // told from the next post on
    });
    secondID = center.addObserver("n", [&](const Notification&) { second += 100; });
    center.post("n");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    center.post("n");
    EXPECT_EQ(second, 1);
}

TEST(NotificationCenter, MainQueueObserversRunOnTheMainQueue)
{
    auto loop = std::make_shared<RunLoop>();
    MainQueue::bind(loop);
    NotificationCenter center;
    std::vector<bool> onMain;
    auto id = center.addObserver(
        "n", [&](const Notification&) { onMain.push_back(MainQueue::isMainThread()); },
        NotificationCenter::Delivery::mainQueue);
    std::thread([&] { center.post("n"); }).join();
    EXPECT_TRUE(onMain.empty());
    loop->runUntilIdle();
    EXPECT_EQ(onMain, std::vector<bool>{true});

    center.post("n");
    center.removeObserver(id); // a delivery still queued is dropped
    loop->runUntilIdle();
    EXPECT_EQ(onMain.size(), 1u);
    MainQueue::unbind();
}

} // namespace tarnivo

/*
 * Checks when the watcher of file manager windows asks for the open folders and when it announces
 * them. An activation starts a refresh, which calls the source on another thread; what it posts
 * arrives when the main run loop is run. The tests therefore activate, wait for the refresh and
 * then drain the loop, in that order. The fixture's source answers with a preset list and counts
 * how often it is asked.
 */
#include "platform/filemanager/FinderSelection.h"

#include "core/NotificationCenter.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace tarnivo {
namespace {

using Paths = std::vector<std::string>;

struct FinderSelectionTest : ::testing::Test {
    FinderSelectionTest()
    {
        observer = NotificationCenter::defaultCenter().addObserver(
            FinderSelection::openWindowsChangedNotification, [this](const Notification& note) {
                // The notification centre is shared by the process, so what other watchers post
                // under this name is passed over.
                if (note.object == &watch)
                    seen.push_back(watch.allOpenWindowURLs());
            });
    }
    // The callback holds a pointer to the fixture and must be gone before it.
    ~FinderSelectionTest() override { NotificationCenter::defaultCenter().removeObserver(observer); }
    // One activation, answered with `answer`, and whatever it posts delivered.
    void activate(std::optional<Paths> answer)
    {
        // Set before the activation, because the source reads it on another thread. The wait below
        // ends that read before a later call writes here again.
        next = std::move(answer);
        watch.applicationDidBecomeActive();
        watch.waitForRefresh();
        main.loop->runUntilIdle();
    }

    // Members are destroyed in reverse order, so the loop, the answer and the counter outlive the
    // watcher that uses them.
    test::ScopedRunLoop main;
    std::optional<Paths> next;
    int asked = 0;
    FinderSelection watch{[this] { ++asked; return next; }};
    std::vector<Paths> seen; // the list as each notification found it
    NotificationCenter::ObserverID observer;
};

TEST_F(FinderSelectionTest, PublishesOnlyANewNonEmptyList)
{
    activate(Paths{"/home/me", "/tmp"});
    activate(Paths{"/home/me", "/tmp"}); // unchanged
    EXPECT_EQ(seen, (std::vector<Paths>{{"/home/me", "/tmp"}}));
    activate(Paths{"/tmp", "/home/me"}); // another window in front
    EXPECT_EQ(watch.frontmostWindowURL(), "/tmp");
    activate(Paths{});           // every window closed
    activate(std::nullopt);      // the file manager could not be asked
    activate(Paths{"/srv"});     // a single folder
    // Six activations, three lists: the repeat, the empty list and the missing answer publish
    // nothing, while a mere change of order does.
    EXPECT_EQ(seen, (std::vector<Paths>{{"/home/me", "/tmp"}, {"/tmp", "/home/me"}, {"/srv"}}));
    EXPECT_EQ(watch.frontmostWindowURL(), "/srv");
    EXPECT_EQ(asked, 6);
}

TEST_F(FinderSelectionTest, ActivationsDuringARefreshAskNoMore)
{
    std::mutex lock;
    std::condition_variable changed;
    bool started = false, release = false;
    // This source keeps the refresh open: it tells that it was called, then waits for release, so
    // the later activations surely fall within the refresh.
    FinderSelection slow([&] {
        std::unique_lock held(lock);
        started = true;
        changed.notify_all();
        changed.wait(held, [&] { return release; });
        ++asked;
        return std::optional<Paths>(Paths{"/home/me"});
    });
    slow.applicationDidBecomeActive();
    {
        std::unique_lock held(lock);
        changed.wait(held, [&] { return started; });
    }
    slow.applicationDidBecomeActive();
    slow.applicationDidBecomeActive();
    {
        std::lock_guard held(lock);
        release = true;
    }
    changed.notify_all();
    slow.waitForRefresh();
    main.loop->runUntilIdle();
    // Three activations led to one question.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(slow.allOpenWindowURLs(), Paths{"/home/me"});
}

TEST_F(FinderSelectionTest, WithoutASourceNothingIsAsked)
{
    FinderSelection none;
    none.applicationDidBecomeActive();
    none.waitForRefresh();
    main.loop->runUntilIdle();
    EXPECT_TRUE(none.allOpenWindowURLs().empty());
    EXPECT_FALSE(none.frontmostWindowURL());
}

} // namespace
} // namespace tarnivo

/*
 * Checks X11HotKeyGrab on a private X server, where a second client stands in for another program
 * on the desktop. That client finds out whether a combination is held by trying to grab it itself,
 * and xdotool supplies real key presses. An X grab matches one exact modifier state, lock keys
 * included, so the tests go through the Caps Lock and Num Lock combinations separately.
 */
#include "companion/ui/X11HotKeyGrab.h"

#include <cstdlib>

#include "core/MainQueue.h"
#include "core/ui/QtMainQueue.h"
#include "tests/companion_ui/XServerTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

constexpr xcb_keysym_t F1 = 0xffbe, F2 = 0xffbf, F3 = 0xffc0;
constexpr std::uint16_t ctrl = XCB_MOD_MASK_CONTROL, caps = XCB_MOD_MASK_LOCK, num = XCB_MOD_MASK_2;
constexpr std::uint16_t noLock = 0, bothLocks = caps | num;

class X11HotKeyGrabTest : public test::WidgetsTest {
  protected:
    void SetUp() override
    {
        if (server.display.empty())
            GTEST_SKIP() << "Xvfb missing";
        // connect() is given no display, so the environment has to name the private server before
        // it is called.
        setenv("DISPLAY", server.display.c_str(), 1);
        MainQueue::bind(std::make_shared<QtMainQueue>());
        grab = X11HotKeyGrab::connect();
        ASSERT_TRUE(grab);
        ASSERT_TRUE(other.connected());
    }
    void TearDown() override
    {
        // The grab goes first, while the main queue is still bound.
        grab.reset();
        MainQueue::unbind();
        unsetenv("DISPLAY");
    }
    void press(const std::vector<std::string>& keys)
    {
        std::vector<std::string> argv{"xdotool", "key"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        ASSERT_EQ(test::output(argv, {{"DISPLAY", server.display}}), "");
    }
    bool heldWithEveryLock(xcb_keysym_t key, std::uint16_t modifiers)
    {
        // With Control (4) the four probed masks are 4, 6, 20 and 22, as Caps Lock adds 2 and Num
        // Lock 16.
        for (std::uint16_t locks : {noLock, caps, num, bothLocks})
            if (!other.isTaken(key, modifiers | locks))
                return false;
        return true;
    }
    // Not the negation of heldWithEveryLock: a key held under only some lock states fails both
    // checks.
    bool freeWithEveryLock(xcb_keysym_t key, std::uint16_t modifiers)
    {
        for (std::uint16_t locks : {noLock, caps, num, bothLocks})
            if (other.isTaken(key, modifiers | locks))
                return false;
        return true;
    }

    test::PrivateXServer server;
    test::XClient other{server.display};
    std::unique_ptr<X11HotKeyGrab> grab;
    int presses = 0;
};

TEST_F(X11HotKeyGrabTest, TheKeyIsHeldWithEveryLockAndRebindingLeavesOneGrab)
{
    const HotKey ctrlF1{Qt::Key_F1, Qt::ControlModifier};
    ASSERT_TRUE(grab->bind(ctrlF1, [] {}));
    EXPECT_TRUE(heldWithEveryLock(F1, ctrl));
    EXPECT_FALSE(other.isTaken(F1, 0)) << "F1 alone stays the focused program's";

    ASSERT_TRUE(grab->bind(ctrlF1, [] {}));
    ASSERT_TRUE(grab->bind({Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier}, [] {}));
    EXPECT_TRUE(freeWithEveryLock(F1, ctrl));
    EXPECT_TRUE(heldWithEveryLock(F2, ctrl | XCB_MOD_MASK_1));

    grab->unbind();
    EXPECT_TRUE(freeWithEveryLock(F2, ctrl | XCB_MOD_MASK_1));

    EXPECT_FALSE(grab->bind({Qt::Key_Control, Qt::ControlModifier}, [] {})) << "no key of its own";

    // A key another program holds is refused and left wholly to it.
    ASSERT_TRUE(other.grab(F3, ctrl | num));
    EXPECT_FALSE(grab->bind({Qt::Key_F3, Qt::ControlModifier}, [] {}));
    // The Num Lock state is left out because the other client holds it itself: probing would
    // succeed and then release that grab.
    for (std::uint16_t locks : {noLock, caps, bothLocks})
        EXPECT_FALSE(other.isTaken(F3, ctrl | locks)) << locks;
}

TEST_F(X11HotKeyGrabTest, APressRunsTheActionOnceWhicheverLockIsOn)
{
    ASSERT_TRUE(grab->bind({Qt::Key_F1, Qt::ControlModifier}, [&] { ++presses; }));
    // Each row holds exactly one ctrl+F1. Plain F1 and shift+F1 must not count, and each lock key
    // is pressed again at the end so the next row starts with it off.
    const std::vector<std::vector<std::string>> sequences{
        {"F1", "shift+F1", "ctrl+F1"},
        {"Caps_Lock", "ctrl+F1", "Caps_Lock"},
        {"Num_Lock", "ctrl+F1", "Num_Lock"},
    };
    int expected = 0;
    for (const auto& keys : sequences) {
        ASSERT_NO_FATAL_FAILURE(press(keys));
        ++expected;
        // Waiting for at least the expected count also ends the wait when the action ran too
        // often; the exact check below then reports it.
        runUntil([&] { return presses >= expected; });
        EXPECT_EQ(presses, expected) << keys[0];
    }
}

} // namespace
} // namespace tarnivo

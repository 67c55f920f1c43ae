/*
 * Checks the bookkeeping of open windows, with plain ints in place of windows, the placing of a
 * new window's frame next to another, and the log line for an object that outlives its check.
 * Within a list test each step builds on the ones before, as every call may change which window is
 * main or serves as reference.
 */
#include "window/LeakDetector.h"
#include "window/QueryWindowList.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnivo {
namespace {

TEST(QueryWindowList, NumbersAreNeverGivenTwice)
{
    QueryWindowList<int> list;
    std::vector<std::string> titles;
    for (int w : {10, 20, 30})
        titles.push_back(queryWindowTitle(list.add(w)));
    // Window 20 held number 2, which stays used after it closes, so 40 becomes #4.
    list.remove(20);
    titles.push_back(queryWindowTitle(list.add(40)));
    EXPECT_EQ(titles, (std::vector<std::string>{"Find", "Find #2", "Find #3", "Find #4"}));
    EXPECT_EQ(list.all(), (std::vector<int>{10, 30, 40}));
}

TEST(QueryWindowList, TheMainWindowIsTheLastActivatedOneStillOpen)
{
    QueryWindowList<int> list;
    EXPECT_FALSE(list.windowToUse());
    EXPECT_FALSE(list.referenceForNewest());
    list.add(1);
    EXPECT_FALSE(list.referenceForNewest()); // alone: nothing to place it against
    list.add(2);
    EXPECT_EQ(list.windowToUse(), 1);        // none activated: the oldest
    EXPECT_EQ(list.referenceForNewest(), 1); // none activated: the newest of the others

    list.activated(1);
    list.add(3);
    EXPECT_EQ(list.windowToUse(), 1);
    EXPECT_EQ(list.referenceForNewest(), 1);
    list.activated(3); // the new window itself is never its own reference
    EXPECT_EQ(list.referenceForNewest(), 2);
    list.activated(99); // not listed
    EXPECT_EQ(list.mainWindow(), 3);

    list.remove(3);
    EXPECT_FALSE(list.mainWindow());
    // With no main window left, this is 1 as the oldest open one; its earlier activation is not
    // gone back to, as the empty mainWindow() shows.
    EXPECT_EQ(list.windowToUse(), 1);
}

TEST(QueryWindowList, NewWindowsStepDownRightAndStayOnTheScreen)
{
    const ScreenRect screen{0, 25, 1920, 1055}; // a panel at the top
    // The step is 40 right and 40 down, then the frame is moved back inside. In the second case
    // 1100 + 40 + 800 = 1940 passes 1920, so x becomes 1120; in the third 660 + 40 + 400 = 1100
    // passes the bottom at 25 + 1055 = 1080, so y becomes 680.
    const struct {
        ScreenRect reference;
        std::optional<ScreenRect> available;
        ScreenRect expected;
    } cases[] = {
        {{100, 500, 800, 400}, screen, {140, 540, 800, 400}},
        {{1100, 100, 800, 400}, screen, {1120, 140, 800, 400}},  // right edge pulled back
        {{100, 660, 800, 400}, screen, {140, 680, 800, 400}},    // bottom edge pulled back
        {{100, 500, 2500, 1200}, screen, {0, 25, 2500, 1200}},   // larger than the screen: its top-left
        {{100, 2000, 800, 400}, std::nullopt, {140, 2040, 800, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(staggeredFrame(c.reference, c.available), c.expected) << c.reference.x << "," << c.reference.y;
}

TEST(LeakDetector, ReportsWhatStillLivesFiveSecondsLater)
{
    test::ScopedXdg xdg;
    test::ScopedRunLoop main;
    Logger::shouldLog = true;
    struct Controller {};
    auto leaked = std::make_shared<Controller>();
    auto released = std::make_shared<Controller>();
    LeakDetector::check(leaked);
    LeakDetector::check(released);
    // Let go after its check began: the detector must not keep the object alive itself, or this
    // one would be reported too.
    released.reset();
    main.clock->advance(4.9);
    main.loop->runUntilIdle();
    main.clock->advance(0.2);
    main.loop->runUntilIdle();
    // Switched off ahead of the ASSERT below, which leaves the test when it fails and would leave
    // logging on for the tests that follow.
    Logger::shouldLog = false;

    std::vector<std::string> lines;
    std::ifstream in(xdg.dir("cache") / "tarnivo" / "Today's Log.txt");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(leaked.get()));
    EXPECT_NE(lines[0].find(std::string("•••• Memory Leak! <") + "tarnivo::(anonymous namespace)::"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(address), std::string::npos) << lines[0];
}

} // namespace
} // namespace tarnivo

/*
 * Drives a RestingRequest with a delay of 0.15 seconds on a clock the test moves by hand. An item
 * loads once it has stayed the latest one asked for that long; a different item or a reset
 * replaces the pending wait.
 */
#include "inspector/RestingRequest.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

struct RestingFixture {
    // Declared before the request, so the loop and its clock are there first and go last.
    test::ScopedRunLoop main;
    RestingRequest rest{0.15};
    std::vector<std::string> loads;
    void ask(const std::string& item)
    {
        rest.ask(item, [this](const std::string& loaded) { loads.push_back(loaded); });
    }
    void wait(double seconds)
    {
        main.clock->advance(seconds);
        main.loop->runUntilIdle();
    }
};

TEST(RestingRequest, ASelectionMovingEveryTenthOfASecondLoadsOnlyWhereItRests)
{
    RestingFixture f;
    for (int row = 0; row < 1000; ++row) {
        f.ask("/rows/" + std::to_string(row));
        f.wait(0.1);
    }
    EXPECT_TRUE(f.loads.empty());
    EXPECT_EQ(f.rest.waiting(), "/rows/999");
    // Row 999 has waited 0.1 seconds since it was asked for, so another 0.05 completes its 0.15.
    f.wait(0.05);
    EXPECT_EQ(f.loads, std::vector<std::string>{"/rows/999"});
    EXPECT_FALSE(f.rest.waiting());
}

TEST(RestingRequest, TheSameItemAgainNeitherRestartsNorReloadsUntilReset)
{
    RestingFixture f;
    f.ask("/a");
    f.wait(0.1);
    f.ask("/a"); // a republished item keeps its wait
    // 0.1 + 0.05 counts from the first ask; a restarted wait would still have 0.1 to go.
    f.wait(0.05);
    EXPECT_EQ(f.loads, std::vector<std::string>{"/a"});
    f.ask("/a");
    f.wait(1);
    EXPECT_EQ(f.loads.size(), 1u);
    f.rest.reset();
    f.ask("/a");
    f.wait(0.15);
    EXPECT_EQ(f.loads, (std::vector<std::string>{"/a", "/a"}));
}

TEST(RestingRequest, NothingFiresAfterAResetOrOnceTheRequestHasGone)
{
    RestingFixture f;
    f.ask("/a");
    f.rest.reset();
    {
        // Destroyed at the end of this block with its load still pending, before the clock moves.
        RestingRequest gone{0.15};
        gone.ask("/b", [&](const std::string& item) { f.loads.push_back(item); });
    }
    f.wait(1);
    EXPECT_TRUE(f.loads.empty());
}

} // namespace
} // namespace tarnivo

/*
 * Checks how the list of recent folders is kept in the defaults store: a new folder goes to the
 * front, the length is capped, and stored values that are not strings are passed over on reading.
 * A fresh list object is built from the store for each step, so what carries over from step to
 * step is what was saved.
 */
#include "window/RecentLocations.h"

#include "core/Preferences.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

struct RecentFixture {
    test::ScopedXdg xdg;
    DefaultsStore store{xdg.dir("config") / "defaults.json"};
    RecentFixture() { Preferences::startup(std::nullopt, store); }

    std::vector<std::string> stored() const
    {
        std::vector<std::string> paths;
        // A stored value that is no string is shown as "?", so a comparison fails visibly instead
        // of get<std::string>() throwing.
        if (auto a = store.array("recentLocations"))
            for (const auto& v : *a)
                paths.push_back(v.is_string() ? v.get<std::string>() : "?");
        return paths;
    }
};

TEST(RecentLocations, NewestFirstCappedAndKnownFoldersKeepTheirPlace)
{
    RecentFixture f;
    for (int i = 0; i < 10; ++i)
        RecentLocations(f.store).add("/f" + std::to_string(i), true);
    RecentLocations(f.store).add("/f3", true); // already there: unchanged
    EXPECT_EQ(f.stored().front(), "/f9");
    // Ten additions leave /f9 at index 0 and /f0 at index 9, so /f3 sits at 9 - 3 = 6; moving it
    // to the front would break both checks.
    EXPECT_EQ(f.stored()[6], "/f3");

    RecentLocations(f.store).add("/new", true);
    ASSERT_EQ(f.stored().size(), 10u);
    EXPECT_EQ(f.stored().front(), "/new");
    EXPECT_EQ(f.stored().back(), "/f1"); // the oldest went

    f.store.set("recentItemsMaxCount", 3);
    EXPECT_EQ(RecentLocations(f.store).contents.size(), 10u); // shortened only by the next addition
    RecentLocations(f.store).add("/later", true);
    EXPECT_EQ(f.stored(), (std::vector<std::string>{"/later", "/new", "/f9"}));
}

TEST(RecentLocations, StoredValuesOfOtherTypesAreSkipped)
{
    RecentFixture f;
    f.store.set("recentLocations", DefaultsValue::array({"/a", 5, nullptr, "/b"}));
    EXPECT_EQ(RecentLocations(f.store).contents, (std::vector<std::string>{"/a", "/b"}));
    f.store.set("recentLocations", "not a list");
    EXPECT_TRUE(RecentLocations(f.store).contents.empty());
}

} // namespace
} // namespace tarnivo

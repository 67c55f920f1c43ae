/*
 * Checks the rules that turn a cell's width and a row's values into what a result cell draws: date
 * styles, size and rank bars, tag texts and column keys. The functions take plain values and give
 * plain values back, so the tests need no window and share no state. Where a test walks a table,
 * the numbers sit at the limits at which an answer changes, and a failure prints the input.
 */
#include "results/ColumnKeys.h"
#include "results/ResultCellRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnivo {
namespace {

using namespace ResultCells;
using S = DateFormatStyle;

TEST(ResultCellsTest, DateStylesFollowTheCellWidth)
{
    // The width limits are exclusive: 251 gives the full style while 250 drops to medium, 150
    // drops to short, and 100 loses the second style.
    const struct {
        double width;
        DateStyles styles;
    } cases[] = {
        {251, {S::fullStyle, S::shortStyle}},  {250, {S::mediumStyle, S::shortStyle}},
        {151, {S::mediumStyle, S::shortStyle}}, {150, {S::shortStyle, S::shortStyle}},
        {101, {S::shortStyle, S::shortStyle}},  {100, {S::shortStyle, S::none}},
        {0, {S::shortStyle, S::none}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dateStylesForWidth(c.width), c.styles) << c.width;
}

TEST(ResultCellsTest, SizeBarPresenceWidthAndTier)
{
    // The bar starts at 68 and leaves 6 points at the right, so width 104 gives 104 - 68 - 6 = 30,
    // the narrowest bar drawn.
    const struct {
        double width;
        std::uint64_t size, highest;
        std::optional<BarRect> bar;
    } bars[] = {
        {103, 10, 100, std::nullopt},          // the bar would be 29 points
        {104, 10, 100, BarRect{68, 3, 30, 12}}, // 18-point row: 12 high, centred
        {200, 0, 100, std::nullopt},           // an empty row
        {200, 1, 1, std::nullopt},             // the largest size is 1 byte
    };
    for (const auto& c : bars)
        EXPECT_EQ(sizeBarRect(c.width, 18, c.size, c.highest), c.bar) << c.width << " " << c.size;
    EXPECT_EQ(sizeBarRect(200, 6, 5, 10)->height, 4); // never thinner than 4
    // A font whose size texts need more room moves the bar's start, never before 68.
    EXPECT_EQ(sizeBarRect(200, 18, 10, 100, 80), (BarRect{86, 3, 108, 12}));
    EXPECT_EQ(sizeBarRect(200, 18, 10, 100, 40), (BarRect{68, 3, 126, 12}));
    // Text width 80 starts the bar at 86, and 121 - 86 - 6 = 29 is one point too narrow.
    EXPECT_EQ(sizeBarRect(121, 18, 10, 100, 80), std::nullopt);

    EXPECT_DOUBLE_EQ(sizeBarFraction(1'000'000'000, 1'000'000'000), 1.0);
    EXPECT_DOUBLE_EQ(sizeBarFilledWidth(100, 1, 1'000'000'000), 2.0); // at least 2 points
    // The logarithm of 1000 is half that of 1,000,000, and that half to the power 5.5 is about
    // 0.022.
    EXPECT_NEAR(sizeBarFraction(1000, 1'000'000), std::pow(0.5, 5.5), 1e-3);

    const std::pair<std::uint64_t, int> tiers[] = {{0, 0},          {999'999, 0},       {1'000'000, 1},
                                                   {9'999'999, 1},  {10'000'000, 2},    {999'999'999, 3},
                                                   {1'000'000'000, 4}, {UINT64_MAX, 4}};
    for (const auto& [size, tier] : tiers)
        EXPECT_EQ(sizeTier(size), tier) << size;
}

TEST(ResultCellsTest, RankFractions)
{
    // A pending rank has no bar. Without allKnown, 100 already fills it; with it, 3 of 15 gives
    // 0.5, as log 4 / log 16 does. Results stay between 0.08 and 1, even for a negative rank or
    // one above the highest.
    const struct {
        std::int64_t rank;
        bool pending;
        std::int64_t highest;
        bool allKnown;
        std::optional<double> fraction;
    } cases[] = {
        {5, true, 10, true, std::nullopt},
        {0, false, 0, false, 0.08},
        {100, false, 0, false, 1.0},
        {200, false, 0, false, 1.0},
        {9, false, 1, true, 0.08},
        {0, false, 9, true, 0.08},
        {9, false, 9, true, 1.0},
        {20, false, 9, true, 1.0},
        {3, false, 15, true, 0.5},
        {-4, false, 9, true, 0.08},
    };
    for (const auto& c : cases) {
        const auto f = rankBarFraction(c.rank, c.pending, c.highest, c.allKnown);
        // Both sides must agree on having a value before either is dereferenced.
        ASSERT_EQ(f.has_value(), c.fraction.has_value()) << c.rank;
        if (f) {
            EXPECT_NEAR(*f, *c.fraction, 1e-9) << c.rank << " of " << c.highest;
        }
    }
}

TEST(ResultCellsTest, TagTextDotsInLabelColours)
{
    ASSERT_FALSE(fileLabelNames().empty());
    const std::string label = fileLabelNames().back();
    const auto runs = tagRuns({label, "project"});
    // Dot, label, gap, dot, name: the count must hold before the runs are indexed.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], (TagRun{"\u25C9 ", fileLabelColors().back(), true}));
    EXPECT_EQ(runs[1].text, label);
    EXPECT_EQ(runs[2].text, "   ");
    EXPECT_EQ(runs[3], (TagRun{"\u25C9 ", std::nullopt, true}));
    EXPECT_EQ(runs[4].text, "project");
    EXPECT_TRUE(tagRuns({}).empty());
    EXPECT_FALSE(colorForTag(label + " ")); // exact names only
}

TEST(ResultCellsTest, ColumnIdentifiersAndKeys)
{
    // Relies on rank being the last column: one added after it wouldn't be visited.
    for (int c = 0; c <= int(Column::rank); ++c)
        EXPECT_EQ(columnFromRawValue(rawValue(Column(c))), Column(c));
    EXPECT_FALSE(columnFromRawValue("Name"));
    EXPECT_FALSE(visibilityPreferenceKey(Column::name));
    EXPECT_FALSE(visibilityPreferenceKey(Column::image));
    // This key ends differently from those of the menu items, which the loop below builds from the
    // identifier and IsVisible.
    EXPECT_EQ(visibilityPreferenceKey(Column::rank), "rankInVisible");
    EXPECT_EQ(visibilityMenuItems.front().title, "Date Modified");
    for (const auto& item : visibilityMenuItems)
        EXPECT_EQ(visibilityPreferenceKey(item.column), std::string(item.identifier) + "IsVisible") << item.title;
}

} // namespace
} // namespace tarnivo

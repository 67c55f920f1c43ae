/*
 * Checks the icon grid of the results and the decisions behind it: geometry, on-screen reports,
 * holding a row in place across a resize, keys and the look of an item. The layout takes its icon
 * size from the settings or a setter, and the tests call prepare with the item count and view size
 * before they ask for frames or scroll positions. The model holds a layout and judges the scroll
 * direction from one report to the next, so the order of calls matters.
 */
#include "results/ResultsCollectionModel.h"

#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Counts = ResultsCollectionLayout::Counts;
using Model = ResultsCollectionModel;

std::vector<UINode::Ptr> rows(std::size_t count, const std::string& prefix = "/r/f")
{
    std::vector<UINode::Ptr> made;
    for (std::size_t i = 0; i < count; ++i)
        made.push_back(test::row(test::result(prefix + std::to_string(i))));
    return made;
}

TEST(ResultsCollectionLayout, Geometry)
{
    // No icon size is stored here, so the layout falls back to 128; a cell is 30 points higher
    // than it is wide.
    auto unset = test::memoryDefaults();
    ResultsCollectionLayout layout(*unset);
    EXPECT_EQ(layout.cellWidth(), 128);
    EXPECT_EQ(layout.cellHeight(), 158);

    // Counts holds the items, the columns, the rows and the items that fit in the whole visible
    // rows, with at least one row counted. Rows come out as items / columns + 1: 9 items in 7
    // columns give 2. A height of 500 shows 3 whole rows of 158, hence 3 x 7 = 21.
    struct Case {
        double iconSize, width, height;
        std::size_t items;
        Counts counts;
        double contentHeight;
    };
    for (const auto& c : std::vector<Case>{
             {128, 1000, 500, 0, {0, 7, 1, 21}, 158},     // no items: one row
             {128, 100, 100, 3, {3, 1, 4, 1}, 4 * 158},   // narrower than a cell
             {100, 700, 130, 7, {7, 7, 2, 7}, 260},       // an exact multiple leaves an empty row
             {100, 700, 130, 8, {8, 7, 2, 7}, 260},
             {125.5, 1000.5, 400, 9, {9, 7, 2, 14}, 310}, // 1000.5 / 125.5 = 7.97
         }) {
        layout.setIconSize(c.iconSize);
        EXPECT_EQ(layout.calcLayout(c.items, c.width, c.height), c.counts) << c.iconSize << " " << c.width;
        layout.prepare(c.items, c.width, c.height);
        EXPECT_EQ(layout.contentHeight(), c.contentHeight);
        EXPECT_EQ(layout.contentWidth(), c.width);
        EXPECT_EQ(layout.frameOfItem(c.items), std::nullopt);
    }
    // The fractional size: cells step by whole points, items keep the exact size less the insets.
    EXPECT_EQ(layout.frameOfItem(0), (GridRect{10, 10, 105.5, 135.5}));
    // Size 125.5 steps by 125, plus the inset of 10. Rows step by 155, so item 7 below starts at
    // 165.
    EXPECT_EQ(layout.frameOfItem(1)->x, 135);
    EXPECT_EQ(layout.frameOfItem(7), (GridRect{10, 165, 105.5, 135.5}));

    layout.setIconSize(128);
    layout.prepare(30, 1000, 500);
    EXPECT_EQ(layout.frameOfItem(0), (GridRect{10, 10, 108, 138}));
    // Hits are tested against the inset frames, which start at y 10, so this strip of height 1
    // finds nothing.
    EXPECT_EQ(layout.itemsIn({0, 0, 1000, 1}), std::vector<std::size_t>{});
    // The strip from 140 to 170 touches the first row, which ends at 148, and the second, which
    // starts at 168. Columns start at 10, 138 and 266, so x up to 300 takes three.
    EXPECT_EQ(layout.itemsIn({0, 140, 300, 30}), (std::vector<std::size_t>{0, 1, 2, 7, 8, 9}));
    EXPECT_EQ(layout.itemsIn({0, 500, 200, 200}), (std::vector<std::size_t>{21, 22, 28, 29}));

    auto stored = test::memoryDefaults({{"iconSizeSlider", 64.0}});
    EXPECT_EQ(ResultsCollectionLayout(*stored).cellHeight(), 94);
    // A negative stored size is treated like an unset one.
    auto negative = test::memoryDefaults({{"iconSizeSlider", -3.0}});
    EXPECT_EQ(ResultsCollectionLayout(*negative).cellWidth(), 128);
}

TEST(ResultsCollectionModel, ReturnOpensTheOnlyRow)
{
    const auto list = rows(2);
    EXPECT_EQ(Model::nodeOpenedByReturn({list[0]}), list[0]);
    EXPECT_EQ(Model::nodeOpenedByReturn({list[0], list[1]}), nullptr);
    EXPECT_EQ(Model::nodeOpenedByReturn({}), nullptr);
}

TEST(ResultsCollectionModel, OnScreenReports)
{
    auto defaults = test::memoryDefaults();
    Model model(*defaults);
    const auto list = rows(100);
    // Indexes may come unsorted or out of range: the report orders them and drops 250, which is
    // beyond the 100 rows. Without a scale, 2 is used.
    auto report = model.visibleItemsCheck({12, 10, 11, 250}, list, std::nullopt, true, *defaults);
    EXPECT_EQ(report.nodes, (std::vector<UINode::Ptr>{list[10], list[11], list[12]}));
    ASSERT_FALSE(report.upcoming.empty());
    EXPECT_EQ(report.upcoming.front(), list[13]); // the page below
    EXPECT_EQ(report.thumbnailPointSize, 128);
    EXPECT_EQ(report.thumbnailScale, 2);
    EXPECT_EQ(report.hint, UINodeModelVisualState::icons);

    defaults->set("iconSizeSlider", 200.0);
    // The direction is judged against the check before, which reported 10 to 12, so this call
    // depends on that one. The new size is read from the settings during the call.
    report = model.visibleItemsCheck({5, 6}, list, 1.0, false, *defaults); // moved up: the page above
    ASSERT_FALSE(report.upcoming.empty());
    EXPECT_EQ(report.upcoming.back(), list[4]);
    EXPECT_EQ(report.thumbnailPointSize, 200);
    EXPECT_EQ(report.thumbnailScale, 1);
    EXPECT_EQ(report.hint, UINodeModelVisualState::list);

    report = model.visibleItemsCheck({}, list, 2.0, true, *defaults);
    EXPECT_TRUE(report.nodes.empty());
    EXPECT_TRUE(report.upcoming.empty());
}

TEST(ResultsCollectionModel, TheResizeAnchorStaysInPlace)
{
    // A selected item that is visible wins; otherwise the lowest visible index does, even from an
    // unsorted list.
    EXPECT_EQ(Model::resizeAnchor({9, 4}, {3, 4, 5}), 4u);
    EXPECT_EQ(Model::resizeAnchor({9}, {5, 3, 4}), 3u);
    EXPECT_EQ(Model::resizeAnchor({}, {}), std::nullopt);

    auto defaults = test::memoryDefaults();
    Model model(*defaults);
    model.layout.prepare(200, 1000, 600); // 7 a row, rows 158 high
    // Item 37 is in row 5: its frame starts at 800 and its middle is 869, which is 169 below the
    // top of this view.
    const GridRect visible{0, 700, 1000, 600};
    const auto anchor = model.captureResizeAnchor(visible, {37});
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->item, 37u);
    const double before = model.layout.frameOfItem(37)->midY() - visible.y;

    // At size 200 there are 5 columns and rows of 230, so item 37 moves to row 7 with its middle
    // at 1725. Keeping it 169 below the top needs y = 1556.
    model.layout.setIconSize(200);
    model.layout.prepare(200, 1000, 600);
    const auto y = model.restoredScrollY(*anchor, 600, 0, 0, model.layout.contentHeight());
    ASSERT_TRUE(y);
    EXPECT_DOUBLE_EQ(model.layout.frameOfItem(37)->midY() - *y, before);

    // Without a selection the first visible item; the position stays within the scrollable range.
    const auto top = model.captureResizeAnchor({0, 0, 1000, 600}, {});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->item, 0u);
    // The anchor's second value is a share of the view height: 0.9 x 600 = 540. Item 0 has its
    // middle at 115, and 115 - 540 is clamped.
    EXPECT_EQ(model.restoredScrollY({0, 0.9}, 600, 12, 0, 5000), -12); // never above the top inset
    // The middle of item 199 is at 9085, past the furthest scroll position, 9430 - 600 + 4 = 8834,
    // so the bottom limit applies.
    const Model::Anchor last{199, 0.0};
    EXPECT_EQ(model.restoredScrollY(last, 600, 0, 4, model.layout.contentHeight()),
              model.layout.contentHeight() - 600 + 4);
    EXPECT_EQ(model.restoredScrollY(last, 600, 5, 0, 100), -5); // shorter than the view
    EXPECT_EQ(model.restoredScrollY({500, 0.5}, 600, 0, 0, 100), std::nullopt);
    EXPECT_EQ(model.captureResizeAnchor({0, 0, 1000, 0}, {}), std::nullopt);
}

TEST(ResultsCollectionModel, Keys)
{
    using A = Model::KeyAction;
    using Arrow = Model::Arrow;
    struct Case {
        std::optional<char32_t> character;
        Arrow arrow;
        bool selected;
        std::size_t count;
        A action;
        std::size_t item;
    };
    // Characters 13 and 9 are Return and Tab. Without a selection, Down takes the first item and
    // Up the last, 5 - 1 = 4; with no items Up is ignored, as there is no last index to give.
    // Left, Right and a plain letter reach the standard handling only when something is selected.
    for (const auto& c : std::vector<Case>{{std::nullopt, Arrow::none, false, 5, A::ignore, 0},
                                           {U' ', Arrow::none, true, 5, A::toggleQuickLook, 0},
                                           {13, Arrow::none, false, 5, A::doubleClickAction, 0},
                                           {9, Arrow::none, true, 5, A::focusQueryField, 0},
                                           {std::nullopt, Arrow::down, false, 5, A::select, 0},
                                           {std::nullopt, Arrow::up, false, 5, A::select, 4},
                                           {std::nullopt, Arrow::up, false, 0, A::ignore, 0},
                                           {std::nullopt, Arrow::left, false, 5, A::ignore, 0},
                                           {std::nullopt, Arrow::right, false, 5, A::ignore, 0},
                                           {U'a', Arrow::none, false, 5, A::ignore, 0},
                                           {U'a', Arrow::none, true, 5, A::standard, 0},
                                           {std::nullopt, Arrow::left, true, 5, A::standard, 0}}) {
        const auto key = Model::keyDown(c.character, c.arrow, c.selected, c.count);
        EXPECT_EQ(key.action, c.action) << int(c.character.value_or(0)) << " " << int(c.arrow);
        EXPECT_EQ(key.item, c.item);
    }
}

TEST(ResultsCollectionModel, SelectionLookAndItemContents)
{
    using S = Model::SelectionStyle;
    EXPECT_EQ(Model::selectionStyle(false, true), S::none);
    EXPECT_EQ(Model::selectionStyle(true, true), S::emphasized);
    EXPECT_EQ(Model::selectionStyle(true, false), S::unemphasized);

    // 40.2 is rounded up to 41 and padded to 53, then centred: (108 - 53) / 2 = 27.5. A wider text
    // is held to the line's own rectangle.
    EXPECT_EQ(Model::namePill({0, 100, 108, 16}, 40.2), (GridRect{27.5, 100, 53, 16}));
    EXPECT_EQ(Model::namePill({0, 100, 108, 16}, 200), (GridRect{0, 100, 108, 16}));
    // A 200 x 100 image fits as 100 x 50 at y 25, and 8 points more on each side give the
    // highlight. An image without width leaves the rectangle as it is.
    EXPECT_EQ(Model::imageHighlightRect(200, 100, {0, 0, 100, 100}), (GridRect{-8, 17, 116, 66}));
    EXPECT_EQ(Model::imageHighlightRect(0, 100, {5, 5, 100, 100}), (GridRect{5, 5, 100, 100}));

    test::ScopedIconSource icons;
    const auto folderImage = std::make_shared<test::CountingIconSource::Image>("folder placeholder");
    const auto documentImage = std::make_shared<test::CountingIconSource::Image>("document placeholder");
    const auto file = test::row(test::result("/r/a.txt"));
    const auto folder = test::row(test::result("/r/sub", true));
    EXPECT_EQ(Model::itemImage(*file, folderImage, documentImage), documentImage);
    EXPECT_EQ(Model::itemImage(*folder, folderImage, documentImage), folderImage);
    auto withIcon = file->dynamic();
    withIcon.displayIcon256xLarge = std::make_shared<test::CountingIconSource::Image>("large");
    file->changed(withIcon);
    EXPECT_EQ(Model::itemImage(*file, folderImage, documentImage), withIcon.displayIcon256xLarge);
    // The copy still holds the large icon, so this shows that the thumbnail is preferred over it.
    withIcon.displayPreview = std::make_shared<test::CountingIconSource::Image>("thumbnail");
    file->changed(withIcon);
    EXPECT_EQ(Model::itemImage(*file, folderImage, documentImage), withIcon.displayPreview);
    EXPECT_EQ(Model::lineOne(*file), file->displayTotalSize() + ", " + file->displayKind());
}

} // namespace
} // namespace tarnivo

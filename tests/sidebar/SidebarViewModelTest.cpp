/*
 * Tests two jobs of the sidebar's view model: moving a section, and opening the place behind an
 * entry. A move is followed from the model through the stored order and the change notification
 * back to the model's own nodes, all without pumping the run loop. Places are followed to the
 * caller's open function, the recent items and the window callback given when the model was made.
 */
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "core/NotificationCenter.h"
#include "sidebar/RecentItems.h"
#include "sidebar/SidebarNodeProvider.h"
#include "sidebar/SidebarViewModel.h"
#include "tests/sidebar/SidebarTestSupport.h"

namespace tarnivo {
namespace {

class SidebarViewModelTest : public ::testing::Test, public test::ListsFixture {
  protected:
    // Reads the order through a second store on the same file, so a move that stayed in the model
    // would not pass.
    std::vector<std::string> storedOrder() const
    {
        std::vector<std::string> keys;
        for (const auto& entry : SidebarNodeProvider(*reopened()).contentOrder)
            keys.push_back(entry.key);
        return keys;
    }
};

TEST_F(SidebarViewModelTest, ADraggedSectionGoesRightAfterTheOneItIsDroppedOnAndEveryWindowHears)
{
    struct Case {
        const char* moved;
        std::optional<std::string> after;
        std::vector<std::string> order;
    };
    const std::vector<std::string> unchanged{"contentSavedSearches", "contentChanged",   "contentDownloads",
                                             "contentHistory",       "contentFavorites", "contentPopular"};
    // No section to follow means the front, as for contentPopular. Dropping a section on itself or
    // moving an unknown key leaves the order alone, yet still tells the observer once.
    for (const auto& [moved, after, order] : std::vector<Case>{
             {"contentChanged",
              "contentDownloads",
              {"contentSavedSearches", "contentDownloads", "contentChanged", "contentHistory",
               "contentFavorites", "contentPopular"}},
             {"contentPopular",
              std::nullopt,
              {"contentPopular", "contentSavedSearches", "contentChanged", "contentDownloads",
               "contentHistory", "contentFavorites"}},
             {"contentDownloads", "contentDownloads", unchanged},
             {"contentUnknown", "contentChanged", unchanged},
         }) {
        // Each case starts from the built-in order, not from the last case's result.
        store->removeObject(SidebarNodeProvider::contentOrderKey);
        SidebarViewModel model(*store);
        int told = 0;
        const auto observer = NotificationCenter::defaultCenter().addObserver(
            Preferences::DidChangeNotification, [&](const Notification&) { ++told; });
        model.moveSection(moved, after);
        // The observer holds a reference to told, which ends with this pass of the loop, so it
        // must be removed first.
        NotificationCenter::defaultCenter().removeObserver(observer);
        EXPECT_EQ(storedOrder(), order) << moved;
        EXPECT_EQ(told, 1) << moved;
        // The shown sections follow at once.
        std::vector<std::string> shown;
        for (const auto& node : model.nodes)
            shown.push_back(*node->key);
        std::vector<std::string> expected;
        // The registered defaults show just these two sections. In the first case the full order
        // therefore shrinks to contentDownloads, contentChanged.
        std::ranges::copy_if(order, std::back_inserter(expected), [](const std::string& key) {
            return key == "contentChanged" || key == "contentDownloads";
        });
        EXPECT_EQ(shown, expected) << moved;
    }
}

TEST_F(SidebarViewModelTest, APlacesDoubleClickIsRecordedAndOpenedAndItsFolderOpensInAWindow)
{
    std::vector<std::string> windows;
    SidebarViewModel model(*store, [&](const std::string& folderPath) { windows.push_back(folderPath); });
    SidebarViewModel withoutWindows(*store);
    EXPECT_TRUE(model.canOpenInWindow());
    EXPECT_FALSE(withoutWindows.canOpenInWindow());

    std::ofstream(folder.path / "place") << "x";
    const std::string place = (folder.path / "place").string();
    auto node =
        std::make_shared<SidebarNode>(SidebarNodeCategory::recent, "place", std::string("q"), std::nullopt);
    node->targetURL = place;
    const auto query =
        std::make_shared<SidebarNode>(SidebarNodeCategory::query, "q", std::string("q"), std::nullopt);

    std::vector<std::string> opened;
    const auto open = [&](const std::string& path) { opened.push_back(path); };
    model.openTarget(query, open);
    EXPECT_TRUE(opened.empty());
    model.openTarget(node, open);
    EXPECT_EQ(opened, std::vector<std::string>{place});
    ASSERT_EQ(RecentItems(*store).items.size(), 1u);
    EXPECT_EQ(RecentItems(*store).items.front().path, place);

    model.openInWindow(query);
    model.openInWindow(node);
    // Of the three calls one reaches the callback: the query entry has no place, and the second
    // model was made without a callback.
    withoutWindows.openInWindow(node);
    EXPECT_EQ(windows, std::vector<std::string>{place});
}

} // namespace
} // namespace tarnivo

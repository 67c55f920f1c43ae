#include "window/PathBar.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

std::vector<std::string> names(const PathBar::Rendering& rendering)
{
    std::vector<std::string> result;
    for (const auto& segment : rendering.segments)
        result.push_back(segment.name);
    return result;
}

TEST(PathBar, TheFoldersOnTheWayToAPathOutermostFirst)
{
    EXPECT_EQ(PathBar::allPathsFrom("/home/ann/Documents/report.txt"),
              (std::vector<std::string>{"/home", "/home/ann", "/home/ann/Documents", "/home/ann/Documents/report.txt"}));
    EXPECT_EQ(PathBar::allPathsFrom("/"), std::vector<std::string>{});
    EXPECT_EQ(PathBar::allPathsFrom("/home/"), std::vector<std::string>{"/home/"});
}

TEST(PathBar, TheFirstNewFolderIsMarkedAndTheSameFolderIsNotDrawnAgain)
{
    const struct {
        std::string previous, item;
        bool inWindowResize;
        bool drawn;
        std::vector<std::string> names;
        std::optional<std::size_t> marked;
    } cases[] = {
        {"", "/home/ann/Documents/report.txt", false, true, {"home", "ann", "Documents"}, 0},
        {"/home/ann/Documents", "/home/ann/Pictures/b.png", false, true, {"home", "ann", "Pictures"}, 2},
        {"/home/ann/Pictures", "/home/ann/Pictures/c.png", false, false, {}, std::nullopt},
        {"/home/ann/Pictures", "/home/ann/x.txt", false, true, {"home", "ann"}, std::nullopt},
        {"/home/ann", "/home/ann/a/b/c.txt", false, true, {"home", "ann", "a", "b"}, 2},
        // A frame change draws the same folder again, unmarked.
        {"/home/ann/Pictures", "/home/ann/Pictures/c.png", true, true, {"home", "ann", "Pictures"}, std::nullopt},
        // An item in the root folder shows no folder.
        {"/home", "/top.txt", false, true, {}, std::nullopt},
        {"", "/home/an\xff/line\nbreak/x", false, true, {"home", "an\xff", "line\nbreak"}, 0},
    };
    for (const auto& c : cases) {
        const auto rendering = PathBar::render(c.item, c.previous, c.inWindowResize);
        ASSERT_EQ(rendering.has_value(), c.drawn) << c.item;
        if (!rendering)
            continue;
        EXPECT_EQ(names(*rendering), c.names) << c.item;
        EXPECT_EQ(rendering->marked, c.marked) << c.item;
        EXPECT_EQ(rendering->displayPath, PathBar::displayPath(c.item));
    }
    const auto links = PathBar::render("/home/ann/x.txt", "", false)->segments;
    EXPECT_EQ(links.back().link, "/home/ann");
}

} // namespace
} // namespace tarnivo

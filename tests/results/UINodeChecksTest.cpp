#include "results/UINode.h"

#include "tests/platform_fs/TempTree.h"
#include "tests/results/ResultsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Action = UINode::VisibleCheckResultAction;
using Hint = UINodeModelVisualState;

TEST(UINodeChecks, ActionRules)
{
    test::ScopedIconSource icons;
    testing::TempTree tree;
    const std::string here = tree.file("here.txt", "x");
    const std::string gone = tree.path("gone.txt");
    const std::string link = tree.symlink("link.txt", here);
    const std::string folder = tree.folder("Folder");

    struct Case {
        const char* what;
        std::string path;
        std::function<void(SearchResult&)> result;
        std::function<void(UINode::Changable&)> before;
        Hint hint;
        bool tagsShown;
        Action action;
        std::function<void(const UINode::Changable&)> expect;
    };
    auto deleteIfMissing = [](UINode::Changable& c) { c.deleteFromResultsIfMissing = true; };
    auto allDone = [](UINode::Changable& c) {
        c.deleteFromResultsIfMissing = true;
        c.hasLoadedAdditionalDetails = true;
        c.visualStatesChecked = {Hint::list};
    };
    const std::vector<Case> cases = {
        {"a vanished list row is removed", gone, {}, deleteIfMissing, Hint::list, false, Action::remove,
         [](const auto& c) { EXPECT_TRUE(c.hasLoadedAdditionalDetails); }},
        {"a vanished grid row reloads: the icons step comes after the removal test", gone, {}, deleteIfMissing,
         Hint::icons, false, Action::reload,
         [](const auto& c) {
             EXPECT_TRUE(c.hasTriedToLoadPreview);
             EXPECT_FALSE(c.isPreviewEligible);
         }},
        {"a row checked for the list returns at once", here, {}, allDone, Hint::list, true, Action::none, {}},
        {"... or is removed once its file is gone", gone, {}, allDone, Hint::list, true, Action::remove, {}},
        {"a first check of a plain row only records itself", here, {}, {}, Hint::list, false, Action::changed,
         [](const auto& c) {
             EXPECT_TRUE(c.hasLoadedAdditionalDetails);
             EXPECT_EQ(c.visualStatesChecked, std::vector<Hint>{Hint::list});
         }},
        {"the grid asks for its icon and thumbnail eligibility", here, {}, {}, Hint::icons, false, Action::reload,
         [&](const auto& c) {
             EXPECT_EQ(test::CountingIconSource::describe(c.displayIcon256xLarge), "file:" + here + "@256");
             EXPECT_TRUE(c.isPreviewEligible);
         }},
        {"folders never get thumbnails", folder, [](SearchResult& r) { r.isDirectory = true; }, {}, Hint::icons,
         false, Action::reload, [](const auto& c) { EXPECT_FALSE(c.isPreviewEligible); }},
        {"a symbolic link shows as an alias", link, {}, {}, Hint::list, false, Action::reload,
         [](const auto& c) { EXPECT_EQ(c.displayKind, "Alias"); }},
        {"a vanished file on a present volume is struck through", gone,
         [](SearchResult& r) { r.strikeThroughDisplayNameIfMissing = true; }, {}, Hint::list, false,
         Action::reload, [](const auto& c) { EXPECT_TRUE(c.displayStrikeThroughText); }},
        {"a file that is there is not", here, [](SearchResult& r) { r.strikeThroughDisplayNameIfMissing = true; },
         {}, Hint::list, false, Action::changed, [](const auto& c) { EXPECT_FALSE(c.displayStrikeThroughText); }},
        {"tags load only while the tags column shows", here,
         [](SearchResult& r) { r.tags = std::vector<std::string>{"Red"}; },
         [](UINode::Changable& c) { c.hasLoadedTagNames = false; }, Hint::list, true, Action::reload,
         [](const auto& c) {
             EXPECT_TRUE(c.hasLoadedTagNames);
             EXPECT_EQ(c.tagNames, std::vector<std::string>{"Red"});
         }},
        {"... and not while it is hidden", here, [](SearchResult& r) { r.tags = std::vector<std::string>{"Red"}; },
         [](UINode::Changable& c) { c.hasLoadedTagNames = false; }, Hint::list, false, Action::changed,
         [](const auto& c) { EXPECT_FALSE(c.hasLoadedTagNames); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SearchResult r = test::result(c.path);
        if (c.result)
            c.result(r);
        auto node = test::row(r);
        if (c.before) {
            auto state = node->dynamic();
            c.before(state);
            node->changed(state);
        }
        const auto old = node->dynamic();
        auto defaults = test::memoryDefaults({{"tagsIsVisible", c.tagsShown}});
        auto checked = node->visibleOnScreenChecksModern(nullptr, c.hint, *defaults);
        EXPECT_EQ(checked.action, c.action);
        EXPECT_FALSE(checked.foundItems);
        EXPECT_EQ(node->dynamic(), old); // the check never stores its findings
        if (c.expect)
            c.expect(checked.changes);
    }
}

TEST(UINodeChecks, AGridCheckAfterAListCheckRunsTheViewStepOnly)
{
    test::ScopedIconSource icons;
    testing::TempTree tree;
    auto node = test::row(test::result(tree.file("a.txt")));
    auto defaults = test::memoryDefaults();
    node->changed(node->visibleOnScreenChecksModern(nullptr, Hint::list, *defaults).changes);
    auto grid = node->visibleOnScreenChecksModern(nullptr, Hint::icons, *defaults);
    EXPECT_EQ(grid.action, Action::reload);
    node->changed(grid.changes);
    EXPECT_EQ(node->state()->visualStatesChecked, (std::vector<Hint>{Hint::list, Hint::icons}));
    EXPECT_EQ(node->visibleOnScreenChecksModern(nullptr, Hint::icons, *defaults).action, Action::none);
}

} // namespace
} // namespace tarnivo

#include "results/ui/ResultsItemModel.h"
#include "results/ui/ResultsOutlineView.h"
#include "search/fs/FileSystemEngines.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/LocationPopUp.h"
#include "window/ui/ProgressStatusView.h"
#include "window/ui/QueryTextFieldViews.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"

#include <algorithm>

namespace tarnivo {
namespace {

using test::WindowsTest;

std::vector<std::string> listedPaths(const QueryWindowContent& content, const std::string& root)
{
    const auto& items = content.resultsOutlineViewVC().itemModel();
    std::vector<std::string> paths;
    for (int row = 0; row < items.rowCount(); ++row)
        paths.push_back(items.sharedNode(items.index(row, 0))->fileURL.substr(root.size() + 1));
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST_F(WindowsTest, TypingAWordListsExactlyTheMatchingFiles)
{
    FileSystemEngines::registerAll();
    testing::TempTree tree;
    for (const char* name : {"report.md", "docs/Report-2024.txt", "docs/notes.txt", "docs/deep/annual report.pdf",
                             "other/readme", "other/reporting/x.txt"})
        tree.file(name, "x");

    auto* window = QueryWindowController::newQueryWindow();
    auto& content = window->windowContent();
    const auto& controller = *window->windowContentController();
    runUntil([&] { return content.isVisible(); });
    QWidget* listView = content.resultsOutlineViewVC().resultsOutlineView();
    EXPECT_NE(content.shownResultsView(), listView); // the examples' place

    defaults->set("startSearchesAutomatically", true);
    window->windowContentController()->changeSearchInsideLocation({tree.root});
    runUntil([&] {
        const auto location = content.locationPopUp().location();
        return location && location->locationURLs() == std::vector<std::string>{tree.root};
    });
    content.queryTextFieldsVC().searchInput()->setFocus();
    type(content.queryTextFieldsVC().searchInput(), "report");
    // The status line already reads "... Search complete." before the first search: wait for a search to
    // have begun (after the typing pause) and ended.
    runUntil([&] {
        return controller.search().currentSearchManagerIdentity() && !controller.search().isSearching() &&
               content.statusView().text().endsWith("Search complete.");
    });
    runUntil([&] { return content.resultsOutlineViewVC().itemModel().rowCount() == 4; });

    EXPECT_EQ(listedPaths(content, tree.root),
              (std::vector<std::string>{"docs/Report-2024.txt", "docs/deep/annual report.pdf", "other/reporting",
                                        "report.md"}));
    EXPECT_EQ(content.shownResultsView(), listView);
    EXPECT_EQ(window->windowTitle(), "Find \u201creport\u201d");
    EXPECT_EQ(content.statusView().text().toStdString(), "4 items found. 4 folders searched. Search complete.");
}

} // namespace
} // namespace tarnivo

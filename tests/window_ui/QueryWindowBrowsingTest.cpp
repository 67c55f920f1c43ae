#include "tests/window_ui/WindowTestSupport.h"
#include "results/ui/ResultsItemModel.h"
#include "window/ui/PathBarView.h"
#include "window/ui/QueryTextFieldsVC.h"
#include "window/ui/QueryWindowContent.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

using test::WindowsTest;

struct BrowsingTest : WindowsTest {
    BrowsingTest()
    {
        std::filesystem::create_directories(tree / "inner");
        for (const char* name : {"a.txt", "inner/b.txt"})
            std::ofstream(tree / name) << "x";
        window = QueryWindowController::newQueryWindow();
        runUntil([&] { return window->isVisible(); });
    }
    QueryWindowContent& content() const { return window->windowContent(); }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> names;
        const auto& items = content().resultsOutlineViewVC().itemModel();
        for (int row = 0; row < items.rowCount(); ++row)
            if (const auto node = items.sharedNode(items.index(row, 0)))
                names.push_back(std::filesystem::path(node->fileURL).filename().string());
        return names;
    }
    // A drop of the file at a point of the content, in its coordinates.
    void drop(const std::filesystem::path& file, QPoint at)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        // As a drag brings it: it enters first, which makes the content the drop's target.
        QDragEnterEvent enter(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&content(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(at, Qt::LinkAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&content(), &event);
    }

    test::TempFolder folder;
    std::filesystem::path tree = folder.path / "tree";
    QueryWindowController* window = nullptr;
};

TEST_F(BrowsingTest, AFileDroppedOnTheResultsListsItsFolderAndThePathBarLeadsUp)
{
    auto* list = content().shownResultsView();
    drop(tree / "inner" / "b.txt", list->mapTo(&content(), list->rect().center()));
    runUntil([&] { return rows() == std::vector<std::string>{"b.txt"}; });
    // The dropped file is selected, and the bar shows where it lies; its folders are links.
    runUntil([&] { return !content().pathBar().links().empty(); });
    EXPECT_EQ(content().pathBar().links().back(), (tree / "inner").string());
    const auto selected = content().resultsOutlineViewVC().allSelectedNodes();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->fileURL, (tree / "inner" / "b.txt").string());

    // With a folder text, a folder of the bar is listed in the window.
    content().queryTextFieldsVC().field()->setStringValue((tree / "inner").string() + "/", true);
    runUntil([&] { return rows() == std::vector<std::string>{"b.txt"}; });
    emit content().pathBar().anchorClicked(QUrl::fromLocalFile(QString::fromStdString(tree.string())));
    runUntil([&] { return rows() == (std::vector<std::string>{"a.txt", "inner"}); });
    EXPECT_EQ(content().queryTextFieldsVC().field()->stringValue(), tree.string() + "/");
}

} // namespace
} // namespace tarnivo

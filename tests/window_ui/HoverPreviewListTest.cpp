/*
 * Opens a query window on a temporary folder of three files and checks which row's preview appears
 * as the mouse moves or the selection changes. The fixture puts a hover preview with a fake text
 * extractor and a thumbnail recorder into the environment, then creates the window from it. Tests
 * act on the list's viewport or selection model and read the outcome from the preview view's text
 * or from the recorded thumbnail paths. Previews may come later than the input, so the tests run
 * the event loop until the expected one shows.
 */
#include "inspector/HoverPreview.h"
#include "inspector/ui/HoverPreviewView.h"
#include "results/Column.h"
#include "results/ui/ResultsCellDelegate.h"
#include "results/ui/ResultsOutlineView.h"
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/QueryWindowContent.h"

#include <QMouseEvent>

#include <filesystem>
#include <fstream>

namespace tarnivo {
namespace {

namespace fs = std::filesystem;

// Records the thumbnails asked for and answers none.
struct AskedThumbnails final : ThumbnailLoading {
    std::vector<std::string> asked;
    TokenRef load(const std::string& path, std::int64_t, double, double, Deliver,
                  std::function<void()> none) override
    {
        // The path is recorded before none() runs, and none() runs inside this call, so the asker
        // has its answer before it gets the null token.
        asked.push_back(path);
        none();
        return nullptr;
    }
    void cancel(const TokenRef&) override {}
};

// A query window's list of a.txt, b.html and c.png with hover previews on, the text taken out by a fake.
struct HoverPreviewListTest : test::WindowsTest {
    HoverPreviewListTest()
    {
        for (const char* name : {"a.txt", "b.html", "c.png"})
            std::ofstream(folder.path / name) << name;
        // The setting, the files and the preview object are all in place before the window is
        // created from the environment.
        defaults->set(HoverPreview::enabledKey, true);
        environment->hoverPreview = std::make_shared<HoverPreview>(HoverPreview::Environment{
            .defaults = defaults.get(),
            .hasText = [](const std::string& path) { return !path.ends_with(".png"); },
            .extract = [](const std::string& path, std::int64_t) -> std::optional<std::string> {
                // The text carries the file name, so a test can tell which row is previewed: a
                // path ending in /b.html gives "text of b.html".
                return "text of " + fs::path(path).filename().string();
            },
            .thumbnails = &thumbnails});
        window = QueryWindowController::newQueryWindow(environment);
        runUntil([&] { return window->isVisible(); });
        window->windowContentController()->showContentsOfDirectory(folder.path.string());
        runUntil([&] { return list().model()->rowCount() == 3; });
        window->windowContentController()->search().showResultsTable();
        runUntil([&] { return list().isVisible(); });
    }
    ResultsOutlineView& list() const
    {
        return *window->windowContent().resultsOutlineViewVC().resultsOutlineView();
    }
    QString shown() const { return window->windowContent().hoverPreviewView().shownText(); }
    // Asks the delegate for the name's parts within the row's visual rectangle. That rectangle is
    // in viewport coordinates, so the result can go straight to moveTo.
    ResultsCellDelegate::NameParts name(int row) const
    {
        const QModelIndex index = list().model()->index(row, int(Column::name));
        return ResultsCellDelegate::nameParts(index, list().visualRect(index), list().font(), &list());
    }
    void moveTo(QPoint at) const
    {
        // Sent straight to the viewport, so the real pointer stays put. sendEvent returns after
        // the handler has run, which lets a test check an immediate effect without waiting.
        QMouseEvent move(QEvent::MouseMove, at, list().viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list().viewport(), &move);
    }

    test::TempFolder folder;
    AskedThumbnails thumbnails;
    QueryWindowController* window = nullptr;
};

TEST_F(HoverPreviewListTest, RestingOnANameOrIconPreviewsItsRowAndBesideTheNameNothing)
{
    moveTo(name(0).text.center());
    runUntil([&] { return shown() == "text of a.txt"; });
    // Beside the end of the name, still in its cell: the preview goes.
    const auto beside = QPoint(name(0).text.right() + 20, name(0).text.center().y());
    // Guards the next step: with a narrow column or a long name, the point 20 pixels past the text
    // would fall outside the cell and test something else.
    ASSERT_LT(beside.x(), name(0).area.right());
    moveTo(beside);
    EXPECT_TRUE(shown().isEmpty());
    moveTo(name(1).icon.center());
    runUntil([&] { return shown() == "text of b.html"; });
    // An image without text: its thumbnail is asked for.
    moveTo(name(2).text.center());
    runUntil([&] { return !thumbnails.asked.empty(); });
    // The list of requests is not cleared during the test, so this also shows that the two text
    // files asked for no thumbnail.
    EXPECT_EQ(thumbnails.asked, std::vector<std::string>{(folder.path / "c.png").string()});
}

// With several rows selected, the row selected last is previewed, whichever way the selection grew.
TEST_F(HoverPreviewListTest, WithSeveralRowsSelectedTheRowSelectedLastIsPreviewed)
{
    auto& selection = *list().selectionModel();
    const auto index = [&](int row) { return list().model()->index(row, 0); };
    const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    selection.setCurrentIndex(index(1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    runUntil([&] { return shown() == "text of b.html"; });
    // Without a clear flag row 1 stays selected, and row 0 joins it as the current row, so here
    // the selection grows upwards.
    selection.setCurrentIndex(index(0), flags);
    runUntil([&] { return shown() == "text of a.txt"; });
    // The row chosen last leaves the selection: the lowest row still selected.
    selection.select(index(2), flags);
    // Rows 1 and 2 stay selected, while select() leaves the current index on row 0, which is no
    // longer selected. The preview therefore has to come from the selection: row 2, c.png.
    selection.select(index(0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    runUntil([&] { return !thumbnails.asked.empty(); });
    EXPECT_EQ(thumbnails.asked, std::vector<std::string>{(folder.path / "c.png").string()});
}

} // namespace
} // namespace tarnivo

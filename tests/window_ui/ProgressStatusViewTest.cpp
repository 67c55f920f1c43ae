/*
 * Drives one progress status line through its model, from empty over an error, a search inside a
 * file and an extraction to the closing summary, and after each stage reads back the text and
 * which of its parts are visible.
 */
#include "tests/window_ui/WindowTestSupport.h"
#include "window/ui/ProgressStatusView.h"

#include <QLabel>
#include <QToolButton>

namespace tarnivo {
namespace {

using test::WindowsTest;

TEST_F(WindowsTest, TheStatusLineShowsWhatItsModelHolds)
{
    auto model = std::make_shared<ProgressViewModel>();
    int skips = 0;
    ProgressStatusView view(model, [&] { ++skips; });
    view.resize(600, 35);
    view.show();
    EXPECT_EQ(view.height(), ProgressStatusView::lineHeight);

    // Runs pending events before reading, so a change the view takes up through the event loop is
    // seen. The order is text, error mark, skip button, spinner.
    const auto shown = [&] {
        QApplication::processEvents();
        return std::tuple(view.text().toStdString(), view.errorMark()->isVisible(), view.skipButton()->isVisible(),
                          view.spinner()->isVisible());
    };
    EXPECT_EQ(shown(), std::tuple(std::string(), false, false, false));

    model->searchesWillBeginNotification();
    runUntil([&] { return model->searchInProgress(); });
    model->totalErrorCount += 1;
    model->setShowsError(true);
    model->setText("Invalid Query Text");
    EXPECT_EQ(shown(), std::tuple(std::string("Invalid Query Text"), true, false, false));

    model->searchingInsideFile("report.pdf", true, 12.345f);
    EXPECT_EQ(std::get<2>(shown()), true);
    EXPECT_EQ(view.skipButton()->toolTip().toStdString(),
              "Skip searching inside \u201creport.pdf\u201d and continue with the next file");
    view.skipButton()->click();
    EXPECT_EQ(skips, 1);

    model->extraction("photo.jpg", 36.6f);
    // The 36.6 appears rounded to a whole percent, 37. The text is awaited, not read at once.
    runUntil([&] { return view.text() == "Extracting photo.jpg... 37%"; });
    EXPECT_TRUE(std::get<3>(shown()));

    // Two empty values end the extraction, so the spinner is gone in the last check.
    model->extraction(std::nullopt, std::nullopt);
    model->searchesSearchesHaveCompletedNotification();
    runUntil([&] { return !model->searchInProgress(); });
    EXPECT_EQ(shown(), std::tuple(std::string("No items found. Search complete."), false, false, false));
}

} // namespace
} // namespace tarnivo

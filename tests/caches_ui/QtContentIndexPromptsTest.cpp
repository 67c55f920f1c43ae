/*
 * Runs real message boxes and answers them from inside their own event loops, since runAlert()
 * returns only once the box is closed. One test ties each button to its index, the other checks
 * that a ticked suppression box is reported.
 */
#include "caches/ui/QtContentIndexPrompts.h"
#include "tests/core_ui/AlertTestSupport.h"

#include <QCheckBox>
#include <QPushButton>

namespace tarnivo {
namespace {

using QtContentIndexPromptsTest = test::WidgetsTest;

TEST_F(QtContentIndexPromptsTest, AlertsAnswerTheIndexOfTheirButton)
{
    QtContentIndexPrompts prompts;
    const ContentIndexPrompts::Alert alert{.message = "Where?", .buttons = {"Home Folder", "Choose Location...", "Cancel"}};
    for (auto [title, index] : {std::pair{"Home Folder", 0u}, std::pair{"Choose Location...", 1u}, std::pair{"Cancel", 2u}}) {
        // Made before runAlert() blocks, and anew for each title.
        test::AlertAnswerer answerer(title);
        EXPECT_EQ(prompts.runAlert(alert).button, index) << title;
    }
}

TEST_F(QtContentIndexPromptsTest, TheSuppressionBoxIsReported)
{
    QtContentIndexPrompts prompts;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] {
        // The timer repeats every 5 ms, so a tick before the box is up does nothing and a later
        // one finds it.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ASSERT_TRUE(box->checkBox());
            box->checkBox()->setChecked(true);
            // Comes after the tick, as the click closes the box.
            box->defaultButton()->click();
        }
    });
    timer.start(5);
    const auto answer = prompts.runAlert({.message = "Some caches need to be rebuilt",
                                          .buttons = {"OK", "Open Cache Settings"},
                                          .showsSuppressionButton = true});
    EXPECT_EQ(answer.button, 0u);
    EXPECT_TRUE(answer.suppressionChecked);
}

} // namespace
} // namespace tarnivo

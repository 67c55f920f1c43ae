/*
 * Runs the confirmation box and answers it from inside its modal loop, checking that a click on
 * its destructive button is what confirms a deletion. Cancel, the default button and a box ended
 * without a click must all give false.
 */
#include "window/ui/DeletionAlerts.h"

#include "tests/core_ui/AlertTestSupport.h"

#include <QPushButton>

namespace tarnivo {
namespace {

struct DeletionAlertsTest : test::WidgetsTest {};

TEST_F(DeletionAlertsTest, TheConfirmationDeletesOnlyWithItsDestructiveButton)
{
    const Deletor::Confirmation asked{"Are you sure you want to delete \u201ca.txt\u201d?",
                                      "This item will be deleted immediately. You can\u2019t undo this action."};
    for (const auto& [button, confirmed] : {std::pair{"Delete Immediately", true}, std::pair{"Cancel", false}}) {
        test::AlertAnswerer answerer(button);
        EXPECT_EQ(DeletionAlerts::environment().confirm(asked), confirmed) << button;
        EXPECT_EQ(answerer.seen, std::vector<std::string>{asked.messageText});
    }
    // Return alone deletes nothing.
    QTimer enter;
    // confirm() blocks until the box is gone, so the click has to come from a timer. It repeats,
    // because a tick before the box is up finds nothing to click.
    QObject::connect(&enter, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->defaultButton())
            box->defaultButton()->click();
    });
    enter.start(5);
    EXPECT_FALSE(DeletionAlerts::environment().confirm(asked));
    // Left running, this timer would also click the default button of the next box.
    enter.stop();

    // Closed by the application's end, with no button clicked: nothing is deleted.
    QTimer end;
    // The box ends with the code Accepted but no clicked button, so the answer must go by the
    // button and not by the dialog's result.
    QObject::connect(&end, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QDialog::Accepted);
    });
    end.start(5);
    EXPECT_FALSE(DeletionAlerts::environment().confirm(asked));
}

} // namespace
} // namespace tarnivo

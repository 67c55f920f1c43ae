#include "window/ui/DeletionAlerts.h"

#include "tests/core_ui/AlertTestSupport.h"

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
}

} // namespace
} // namespace tarnivo

#include "app/AccessoriesWindow.h"

#include "actions/ui/AudioPlayerView.h"

#include <QComboBox>
#include <QLabel>

#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

class AccessoriesWindowTest : public test::WidgetsTest {
  protected:
    void TearDown() override { AccessoriesWindow::closeShared(); }
};

// The window opens on the empty accessory; each accessory's view is made once and comes back as it was
// left; an identifier nobody knows empties the container and leaves the pop-up alone.
TEST_F(AccessoriesWindowTest, ShowsEachAccessoryMadeOnceAndKeepsThePopUpForUnknownOnes)
{
    auto* window = AccessoriesWindow::show();
    ASSERT_EQ(AccessoriesWindow::show(), window) << "one window for the run";
    EXPECT_EQ(window->popup()->currentData().toString(), "none");
    QWidget* none = window->shownAccessory();
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isVisible());
    // Not a blank: it tells what to do.
    auto* hint = qobject_cast<QLabel*>(none);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "Choose an accessory from the pop-up menu above.");

    window->pick("unknown");
    EXPECT_EQ(window->shownAccessory(), nullptr);
    EXPECT_EQ(window->popup()->currentData().toString(), "none");

    window->pick("none");
    EXPECT_EQ(window->shownAccessory(), none);

    window->pick("audioPlayer");
    auto* player = dynamic_cast<AudioPlayerView*>(window->shownAccessory());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(window->popup()->currentData().toString(), "audioPlayer");
    EXPECT_FALSE(none->isVisible());
    window->pick("none");
    window->pick("audioPlayer");
    EXPECT_EQ(window->shownAccessory(), player) << "made once";
    window->pick("none");

    window->close();
    EXPECT_EQ(AccessoriesWindow::show(), window) << "closing only hides it";
    EXPECT_EQ(window->shownAccessory(), none);
}

} // namespace
} // namespace tarnivo

/*
 * Checks two things a PeerServiceDesktop does: it shows a pairing code in a window, and it hands
 * out icons as TIFF bytes. The code itself lives in PeerAuthorization's static
 * currentNeededKeyString, apart from the window, so the first test sets both by hand and then
 * watches which way of closing clears it. The fixture clears that static state after each test.
 */
#include "app/PeerServiceDesktop.h"

#include <QLabel>
#include <QPushButton>

#include "network/peer/PeerAuthorization.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

class PeerServiceDesktopTest : public test::WidgetsTest {
  protected:
    ~PeerServiceDesktopTest() override { PeerAuthorization::clearPairingPIN(); }

    QString shownText() const
    {
        auto* label = desktop.window() ? desktop.window()->findChild<QLabel*>("textLabel") : nullptr;
        return label ? label->text() : QString();
    }

    PeerServiceDesktop desktop;
};

TEST_F(PeerServiceDesktopTest, OneWindowShowsTheLatestCodeAndItsButtonSpendsTheCode)
{
    desktop.presentPairingCode("123 456 789");
    QWidget* first = desktop.window();
    ASSERT_TRUE(first);
    // Presenting again makes a new window instead of changing the text of the first. `first` may
    // be gone by now, so it is only compared, not dereferenced.
    desktop.presentPairingCode("987 654 321");
    ASSERT_TRUE(desktop.window());
    EXPECT_NE(desktop.window(), first);
    EXPECT_TRUE(shownText().contains("987 654 321"));
    EXPECT_FALSE(shownText().contains("****"));
    runUntil([&] { return desktop.window()->isVisible(); });

    PeerAuthorization::currentNeededKeyString = "987654321";
    desktop.window()->findChild<QPushButton*>()->click();
    EXPECT_FALSE(desktop.window());
    EXPECT_FALSE(desktop.prompt().isShown());
    EXPECT_EQ(PeerAuthorization::currentNeededKeyString, "");

    // Closed by a redemption attempt, the window leaves the code alone.
    desktop.presentPairingCode("111 222 333");
    PeerAuthorization::currentNeededKeyString = "111222333";
    desktop.dismissPairingCode();
    EXPECT_FALSE(desktop.window());
    EXPECT_EQ(PeerAuthorization::currentNeededKeyString, "111222333");
}

TEST_F(PeerServiceDesktopTest, IconsComeAsTiffOfTheirSizes)
{
    for (const std::string& icon : {desktop.computerIcon(), desktop.diskIcon("/"), desktop.folderIcon(),
                                    desktop.fileTypeIcon("pdf"), desktop.fileTypeIcon("folder")}) {
        ASSERT_GT(icon.size(), 8u);
        // The length is given because the signature ends in a zero byte, at which a string made
        // from the plain literal would stop after three characters.
        EXPECT_EQ(icon.substr(0, 4), std::string("II*\0", 4));
    }
    // A sidebar entry's symbol fits 24 × 24: its uncompressed pixels and a small header at most.
    const std::string sidebar = desktop.sidebarIcon({SidebarImage::Kind::symbol, "clock", {}});
    ASSERT_GT(sidebar.size(), 8u);
    EXPECT_EQ(sidebar.substr(0, 4), std::string("II*\0", 4));
    // That is 2304 bytes of pixels plus 512, so 2816 at most.
    EXPECT_LE(sidebar.size(), 24u * 24u * 4u + 512u);
}

} // namespace
} // namespace tarnivo

/*
 * Checks when the news sheet appears, how tall it gets, what it draws and how it takes input. The
 * first three tests call static functions directly, while the two fixture tests open a real sheet
 * over a window through offer and run the event loop until it shows or is gone. A DefaultsStore
 * carries the memory of what was shown, so the calls made on one store depend on their order.
 */
#include "app/WhatsNew.h"

#include <QListWidget>
#include <QTextBrowser>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include "app/HelpWindow.h"
#include "app/TarnivoApp.h"
#include "core/DefaultsStore.h"
#include "core/ui/Images.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/core_ui/AlertTestSupport.h"

namespace tarnivo {
namespace {

using WhatsNewTest = test::WidgetsTest;

TEST(WhatsNew, NewsAreShownOncePerNewsVersion)
{
    struct Case {
        std::optional<DefaultsValue> stored;
        bool shown;
    };
    // Unset, an older number and a value of the wrong type all count as not yet seen; only the
    // current number suppresses the news. The literal 142000 is repeated in the check below, so
    // both change together with the news version.
    const Case cases[] = {{std::nullopt, true}, {141000, true}, {"text", true}, {142000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored->dump() : "unset");
        DefaultsStore store{""};
        if (c.stored)
            store.set(WhatsNew::newsKey, *c.stored);
        EXPECT_EQ(WhatsNew::showNews(store), c.shown);
        EXPECT_EQ(store.integer(WhatsNew::newsKey), 142000);
        EXPECT_FALSE(WhatsNew::showNews(store)) << "the second time";
    }
}

// The sheet names the release About shows (its version without the patch number).
TEST(WhatsNew, TitleNamesTheProgramsVersion)
{
    const std::string version = TarnivoApp::versionString();
    // Cuts from the last dot on, so a version of the form 1.42.0 would give 1.42.
    const std::string release = version.substr(0, version.rfind('.'));
    EXPECT_EQ(std::string(WhatsNew::title()), "What's New in Tarnivo v" + release);
}

// Five features get 635 on a screen 1000 high, but 580 when only 700 is available. Twenty features
// with no screen height given must stop at 780.
TEST(WhatsNew, HeightFollowsTheFeaturesWithinTheScreen)
{
    EXPECT_EQ(WhatsNew::wantedHeight(5, 1000), 635);
    EXPECT_EQ(WhatsNew::wantedHeight(5, 700), 580);
    EXPECT_EQ(WhatsNew::wantedHeight(20, std::nullopt), 780);
}

// The sheet comes on the window that asked, shows every feature's symbol in its colour, and OK (the
// default button, so Return too) dismisses it; the next window gets none.
TEST_F(WhatsNewTest, TheSheetShowsOnTheWindowOnceAndOkDismissesIt)
{
    test::TempFolder folder;
    DefaultsStore store{folder.path / "defaults.json"};
    QMainWindow window;
    window.show();
    // QPointer turns null when the sheet is destroyed, which the wait after the OK click relies
    // on.
    QPointer<WhatsNew> sheet = WhatsNew::offer(window, store);
    ASSERT_NE(sheet, nullptr);
    runUntil([&] { return sheet->isVisible(); });
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 640);

    std::vector<QLabel*> symbols;
    for (auto* label : sheet->findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            symbols.push_back(label);
    // Stops here on a mismatch because the loop pairs symbols[i] with features()[i]; the labels
    // must therefore be found in feature order.
    ASSERT_EQ(symbols.size(), WhatsNew::features().size());
    // Each a drawing of its own, not the stand-in for a missing picture, nor a blot of colour.
    std::vector<QImage> shapes;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        SCOPED_TRACE(WhatsNew::features()[i].title);
        const QImage image = symbols[i]->grab().toImage();
        bool painted = false;
        // Scans until one pixel has the exact feature colour; the mask drops the alpha byte that
        // pixel() puts above red, green and blue.
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = (image.pixel(x, y) & 0xFFFFFF) == WhatsNew::features()[i].color;
        EXPECT_TRUE(painted);
        // Keeping only alpha compares outlines, so the same drawing in two colours would still
        // count as a duplicate.
        const QImage shape = symbols[i]->pixmap().toImage().convertToFormat(QImage::Format_Alpha8);
        int covered = 0;
        for (int y = 0; y < shape.height(); ++y)
            for (int x = 0; x < shape.width(); ++x)
                covered += qAlpha(shape.pixel(x, y)) > 128;
        // At 40 by 40 the limit is 1600 * 3 / 5 = 960 pixels that are more than half opaque.
        EXPECT_LT(covered, shape.width() * shape.height() * 3 / 5) << "a filled square";
        // Images of different sizes compare unequal, so 40 by 40 has to match the size of the
        // sheet's symbols for this check to tell anything.
        EXPECT_NE(shape, Images::loadSymbol("no.such.symbol")
                             .pixmap(40, 40)
                             .toImage()
                             .convertToFormat(QImage::Format_Alpha8))
            << "the picture of a missing symbol";
        for (const QImage& other : shapes)
            EXPECT_NE(shape, other);
        shapes.push_back(shape);
    }
    QLabel* title = nullptr;
    for (auto* label : sheet->findChildren<QLabel*>())
        if (label->text() == WhatsNew::title())
            title = label;
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->font().bold());

    // Release Notes, above OK, opens the notes and leaves the sheet up.
    QPushButton* notes = sheet->findChild<QPushButton*>("releaseNotes");
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(notes->isDefault());
    notes->click();
    ASSERT_NE(HelpWindow::shared(), nullptr);
    EXPECT_EQ(HelpWindow::shared()->list()->currentItem()->text(), "Release Notes");
    EXPECT_TRUE(HelpWindow::shared()->text()->toPlainText().contains("1.42"));
    HelpWindow::shared()->close();
    EXPECT_TRUE(sheet->isVisible());

    QPushButton* ok = nullptr;
    for (auto* button : sheet->findChildren<QPushButton*>())
        if (button->text() == "OK")
            ok = button;
    ASSERT_NE(ok, nullptr);
    // Geometry is relative to the parent widget, so this comparison needs both buttons to share
    // one parent.
    EXPECT_LT(notes->geometry().bottom(), ok->geometry().top());
    EXPECT_TRUE(ok->isDefault());
    ok->click();
    // Dismissing has to delete the sheet, not merely hide it, or this wait is not met.
    runUntil([&] { return sheet.isNull(); });

    QMainWindow next;
    next.show();
    EXPECT_EQ(WhatsNew::offer(next, store), nullptr);
}

// The sheet hangs from the window's top, centred, and what is typed at it lands in the window's field;
// Return still dismisses it.
TEST_F(WhatsNewTest, TheSheetSitsOnTheWindowAndTypingReachesTheQueryField)
{
    DefaultsStore store{""};
    QMainWindow window;
    auto* field = new QLineEdit;
    window.setCentralWidget(field);
    window.setGeometry(80, 40, 640, 400);
    window.show();
    field->setFocus();
    QPointer<WhatsNew> sheet = WhatsNew::offer(window, store);
    ASSERT_NE(sheet, nullptr);
    runUntil([&] { return sheet->isVisible(); });
    // geometry() leaves out the window's frame, so the sheet's top edge meets the content area
    // below any title bar.
    EXPECT_EQ(sheet->frameGeometry().top(), window.geometry().top());
    // QRect::center() rounds to whole pixels, hence the tolerance of one.
    EXPECT_NEAR(sheet->frameGeometry().center().x(), window.geometry().center().x(), 1);
    window.move(100, 60);
    EXPECT_EQ(sheet->frameGeometry().top(), window.geometry().top()) << "follows the window";

    // Events are sent straight to the widget that would hold focus in the sheet, or to the sheet
    // itself if there is none, so the test doesn't depend on real keyboard focus.
    QWidget* at = sheet->focusWidget() ? sheet->focusWidget() : sheet.data();
    for (const QChar c : QString("ne")) {
        // For 'n' the offset is 13, giving Key_N; the last argument carries the text to insert.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(at, &press);
    }
    EXPECT_EQ(field->text(), "ne");
    EXPECT_TRUE(sheet->isVisible());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(at, &enter);
    runUntil([&] { return sheet.isNull(); });
    // Return must close the sheet without altering what was typed into the field.
    EXPECT_EQ(field->text(), "ne");
}

} // namespace
} // namespace tarnivo

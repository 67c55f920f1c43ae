#include "app/WhatsNew.h"

#include <QListWidget>
#include <QTextBrowser>

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>

#include "app/HelpWindow.h"
#include "core/DefaultsStore.h"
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
    ASSERT_EQ(symbols.size(), WhatsNew::features().size());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        SCOPED_TRACE(WhatsNew::features()[i].title);
        const QImage image = symbols[i]->grab().toImage();
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = (image.pixel(x, y) & 0xFFFFFF) == WhatsNew::features()[i].color;
        EXPECT_TRUE(painted);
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
    EXPECT_LT(notes->geometry().bottom(), ok->geometry().top());
    EXPECT_TRUE(ok->isDefault());
    ok->click();
    runUntil([&] { return sheet.isNull(); });

    QMainWindow next;
    next.show();
    EXPECT_EQ(WhatsNew::offer(next, store), nullptr);
}

} // namespace
} // namespace tarnivo

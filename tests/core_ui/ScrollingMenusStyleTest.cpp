/*
 * Opens a menu too tall for the screen in ScrollingMenusStyle and checks, from the geometry of the
 * menu and its items, that it stays on the screen and scrolls to its last item.
 */
#include "core/ui/ScrollingMenusStyle.h"

#include "tests/core_ui/AlertTestSupport.h"

#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include <set>

namespace tarnivo {
namespace {

struct ScrollingMenusStyleTest : test::WidgetsTest {};

// A history of 150 entries and its "Clear" item: the menu stays inside the screen in one column, and
// End reaches the last item.
TEST_F(ScrollingMenusStyleTest, AMenuTallerThanTheScreenScrollsInsideIt)
{
    // Declared before the menu and so destroyed after it: setStyle doesn't take ownership.
    ScrollingMenusStyle style(QStyleFactory::create("Fusion"));
    QMenu menu;
    menu.setStyle(&style);
    for (int entry = 150; entry > 0; --entry)
        menu.addAction(QString("query%1").arg(entry, 3, 10, QChar('0')));
    menu.addSeparator();
    QAction* clear = menu.addAction("Clear");
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    menu.popup(screen.topLeft() + QPoint(20, 20));
    runUntil([&] { return menu.isVisible(); });

    EXPECT_TRUE(screen.contains(menu.geometry())) << "the menu runs off the screen";
    // Items in one column share their left edge, so the number of distinct x values is the number
    // of columns.
    std::set<int> columns;
    for (QAction* action : menu.actions())
        columns.insert(menu.actionGeometry(action).x());
    EXPECT_EQ(columns.size(), 1u) << "laid out in columns";

    // Sent straight to the menu, so the test doesn't depend on the window having the keyboard.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&menu, &end);
    EXPECT_EQ(menu.activeAction(), clear);
    EXPECT_TRUE(menu.rect().contains(menu.actionGeometry(clear))) << "the last item is scrolled into view";
    menu.hide();
}

} // namespace
} // namespace tarnivo

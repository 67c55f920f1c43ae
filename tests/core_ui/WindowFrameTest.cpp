#include "core/ui/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "tests/core_ui/AlertTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using WindowFrameTest = test::WidgetsTest;

TEST_F(WindowFrameTest, AWindowPastTheEdgeOrLargerThanTheScreenComesInsideItsAvailableArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QPoint at;
        QSize size;
    } cases[] = {
        {area.bottomRight() - QPoint(100, 100), {300, 200}},
        {area.topLeft() - QPoint(50, 50), {300, 200}},
        {area.topLeft(), area.size() + QSize(400, 300)},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.size);
        window.move(c.at);
        window.show();
        WindowFrame::keepOnScreen(window);
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.at.x() << "," << c.at.y();
    }
    // A window inside stays where it is.
    QWidget inside;
    inside.resize(300, 200);
    inside.move(area.topLeft() + QPoint(10, 10));
    inside.show();
    const QRect before = inside.frameGeometry();
    WindowFrame::keepOnScreen(inside);
    EXPECT_EQ(inside.frameGeometry(), before);
}

// Each window opened again by its menu item comes through here: a minimized one must come back, since a
// desktop without a task bar leaves no other way to reach it.
TEST_F(WindowFrameTest, AWindowBroughtForwardIsShownUnminimizedInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(300, 200);
    window.move(area.bottomRight() - QPoint(100, 100));
    window.showMinimized();
    WindowFrame::bringForward(window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    window.hide();
    WindowFrame::bringForward(window);
    EXPECT_TRUE(window.isVisible()) << "a closed window shows again";
}

} // namespace
} // namespace tarnivo

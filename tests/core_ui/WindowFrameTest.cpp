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

} // namespace
} // namespace tarnivo

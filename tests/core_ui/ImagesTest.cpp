/*
 * Checks which picture Images finds for a symbol name, and how it resizes, flips and clips small
 * images painted by the tests, by comparing sizes and single pixels.
 */
#include "core/ui/Images.h"

#include "tests/core_ui/AlertTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

struct ImagesTest : test::WidgetsTest {};

TEST_F(ImagesTest, EverySymbolHasAPictureWithoutAnIconTheme)
{
    // With no such theme installed, the pictures have to come from somewhere other than an icon
    // theme.
    QIcon::setThemeName("no-such-theme");
    for (const auto& entry : Images::symbolTable())
        EXPECT_FALSE(Images::loadSymbol(entry.symbol).pixmap(16, 16).isNull()) << entry.symbol;
    // Unknown names end at the icon-view picture.
    const QImage fallback = Images::loadSymbol("no.such.symbol").pixmap(16, 16).toImage();
    EXPECT_EQ(fallback, Images::loadSymbol("square.grid.2x2").pixmap(16, 16).toImage());
    // The second name is the bundled picture to use when the symbol is unknown.
    EXPECT_EQ(Images::loadSymbol("no.such.symbol", "stars").pixmap(16, 16).toImage(),
              Images::bundledImage("stars").pixmap(16, 16).toImage());
    EXPECT_TRUE(Images::bundledImage("nothing").isNull());
}

TEST_F(ImagesTest, ResizeFitsWithoutEnlarging)
{
    // 32x16 into 16x16 is scaled by 16/32 = 0.5 to 16x8, keeping its shape. 10x10 would have to
    // grow, so it stays as it is unless `force` is set.
    const struct {
        QSize source, target;
        bool force;
        QSize result;
    } cases[] = {
        {{32, 16}, {16, 16}, false, {16, 8}},
        {{16, 32}, {16, 16}, false, {8, 16}},
        {{10, 10}, {16, 16}, false, {10, 10}},
        {{10, 10}, {16, 16}, true, {16, 16}},
        {{0, 0}, {16, 16}, false, {16, 16}}, // an empty image: the icon-view picture
    };
    for (const auto& c : cases) {
        QImage source(c.source, QImage::Format_ARGB32);
        source.fill(Qt::red);
        const QImage resized = Images::resize(source, c.target, false, c.force);
        EXPECT_EQ(resized.size(), c.result) << c.source.width() << "x" << c.source.height();
    }
    // Flipped: the top row ends at the bottom.
    QImage twoRows(1, 2, QImage::Format_ARGB32);
    twoRows.setPixelColor(0, 0, Qt::red);
    twoRows.setPixelColor(0, 1, Qt::blue);
    EXPECT_EQ(Images::resize(twoRows, {1, 2}, true, false).pixelColor(0, 1).rgb(), QColor(Qt::red).rgb());
}

TEST_F(ImagesTest, ClipKeepsTheLeftPart)
{
    QImage source(20, 4, QImage::Format_ARGB32);
    source.fill(Qt::green);
    // Half of 20 columns keeps 0 to 9 and leaves 10 to 19 transparent; the image keeps its full
    // size.
    const QImage half = Images::clip(source, 0.5);
    EXPECT_EQ(half.size(), source.size());
    EXPECT_EQ(half.pixelColor(9, 2).rgb(), QColor(Qt::green).rgb());
    EXPECT_EQ(half.pixelColor(10, 2).alpha(), 0);
    EXPECT_EQ(Images::clip(source, 0).pixelColor(0, 0).alpha(), 0);
}

} // namespace
} // namespace tarnivo

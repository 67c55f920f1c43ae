#include "core/ui/BandedScrollBarStyle.h"

#include "tests/core_ui/AlertTestSupport.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tarnivo {
namespace {

struct BandedScrollBarStyleTest : test::WidgetsTest {
    // A scroll bar of that size and state painted by `style` on the window colour, as a widget gets it.
    static QImage painted(const QStyle& style, QSize size, const QStyleOptionSlider& state, qreal ratio = 1)
    {
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(state.palette.color(QPalette::Window));
        QStyleOptionSlider option = state;
        option.rect = QRect(QPoint(), size);
        QPainter painter(&image);
        style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
        return image;
    }
    // How many pixels of two pictures of one size differ, and by how much at most in a channel.
    struct Differences {
        int pixels = 0;
        int largest = 0;
    };
    static Differences differences(const QImage& a, const QImage& b)
    {
        Differences found;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                           std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
                found.pixels += most > 0;
                found.largest = std::max(found.largest, most);
            }
        return found;
    }
};

TEST_F(BandedScrollBarStyleTest, LongScrollBarsLookAsTheirStylePaintsThem)
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_TRUE(fusion);
    const BandedScrollBarStyle banded(QStyleFactory::create("Fusion"));
    struct Case {
        Qt::Orientation orientation;
        QSize size; // lengths on and off the bands' ends, and one band's
        int position;
        QStyle::SubControl active;
        bool sunken;
    };
    const Case cases[] = {
        {Qt::Vertical, {14, 474}, 0, QStyle::SC_None, false},
        {Qt::Vertical, {16, 600}, 500, QStyle::SC_ScrollBarSlider, true},
        {Qt::Vertical, {15, 97}, 1000, QStyle::SC_ScrollBarAddLine, false},
        {Qt::Vertical, {16, 32}, 300, QStyle::SC_ScrollBarSubLine, true},
        {Qt::Horizontal, {785, 14}, 300, QStyle::SC_ScrollBarSlider, false},
        {Qt::Horizontal, {97, 16}, 1000, QStyle::SC_ScrollBarSubLine, true},
    };
    for (const Case& c : cases) {
        QStyleOptionSlider state;
        state.palette = fusion->standardPalette();
        state.orientation = c.orientation;
        state.state = QStyle::State_Enabled;
        if (c.orientation == Qt::Horizontal)
            state.state |= QStyle::State_Horizontal;
        if (c.sunken)
            state.state |= QStyle::State_Sunken;
        state.subControls = QStyle::SC_All;
        state.activeSubControls = c.active;
        state.minimum = 0;
        state.maximum = 1000;
        state.pageStep = 100;
        state.sliderPosition = state.sliderValue = c.position;
        const QString name = QString("%1x%2 at %3").arg(c.size.width()).arg(c.size.height()).arg(c.position);
        if (c.orientation == Qt::Vertical) {
            EXPECT_EQ(painted(banded, c.size, state), painted(*fusion, c.size, state)) << name.toStdString();
        } else {
            // A few anti-aliased pixels where the slider and the arrows' frames meet a band's end.
            const auto apart = differences(painted(banded, c.size, state), painted(*fusion, c.size, state));
            EXPECT_LE(apart.pixels, 8) << name.toStdString();
            EXPECT_LE(apart.largest, 32) << name.toStdString();
        }
        // Two device pixels a point: as the style paints it.
        EXPECT_EQ(painted(banded, c.size, state, 2), painted(*fusion, c.size, state, 2)) << name.toStdString();
    }
}

} // namespace
} // namespace tarnivo

/*
 * Paints a long scroll bar as a row of short images and hands everything else to the base style.
 * For each image the whole bar is painted, shifted so that only the image's own stretch lands
 * inside it.
 */
#include "core/ui/BandedScrollBarStyle.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionComplex>

#include <cmath>

namespace tarnivo {

namespace {

// Painting that lands on whole device pixels, opaque and over what is there: a band painted apart
// and laid on it gives the same picture.
bool bandsPaintTheSame(const QPainter& painter)
{
    // At most a shift by whole pixels passes: an offset of 0.5 would blend edges differently in a
    // band than on the device.
    const QTransform& transform = painter.deviceTransform();
    return painter.device()->devicePixelRatioF() == 1 && transform.type() <= QTransform::TxTranslate &&
           transform.dx() == std::round(transform.dx()) && transform.dy() == std::round(transform.dy()) &&
           painter.opacity() == 1 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace

void BandedScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                              QPainter* painter, const QWidget* widget) const
{
    const QRect& area = option->rect;
    const bool vertical = area.height() > area.width();
    const int length = vertical ? area.height() : area.width();
    if (control != CC_ScrollBar || length <= bandLength || !bandsPaintTheSame(*painter)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QImage band(vertical ? QSize(area.width(), bandLength) : QSize(bandLength, area.height()),
                QImage::Format_ARGB32_Premultiplied);
    for (int along = 0; along < length; along += bandLength) {
        // A bar 100 long gets bands at 0, 32, 64 and 96; the last reaches past the end, where its
        // pixels stay transparent.
        const QPoint corner = area.topLeft() + (vertical ? QPoint(0, along) : QPoint(along, 0));
        // The one image serves every band, so the previous band's pixels must go first.
        band.fill(Qt::transparent);
        QPainter bandPainter(&band);
        bandPainter.translate(-corner);
        QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        bandPainter.end();
        painter->drawImage(corner, band);
    }
}

} // namespace tarnivo

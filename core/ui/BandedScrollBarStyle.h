#pragma once

#include <QProxyStyle>

namespace tarnivo {

// The application's style: the style it would have, with long scroll bars painted a band at a time.
// Qt's raster engine hands every fill of 96 spans or more to the global thread pool and waits for it
// (a rect gives a span a row, a line a span a pixel), so a results list whose scroll bars were
// repainted as a search added rows held the main thread until pool threads got a processor, which
// the search's own threads keep busy. Each band is the whole scroll bar painted into an image one
// band long and laid in place: a tall bar's pixels are the same, a wide bar's the same but for a few
// anti-aliased pixels where its slider or arrows meet a band's end. Scaled, rotated or translucent
// painting, or a screen with more than one device pixel a point, is left to the style as it is.
class BandedScrollBarStyle final : public QProxyStyle {
  public:
    // A band's length along the bar: its lines and the sides of its rects stay below the engine's
    // threshold.
    static constexpr int bandLength = 32;

    BandedScrollBarStyle() = default;
    // Stands in for `base`, which it then owns.
    explicit BandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

} // namespace tarnivo

#pragma once

#include <QProxyStyle>

namespace tarnivo {

// Menus taller than the screen scroll (arrows at their ends, Home and End reach the first and last item)
// instead of laying out more columns, which run past the screen's right edge.
class ScrollingMenusStyle final : public QProxyStyle {
  public:
    ScrollingMenusStyle() = default;
    // Stands in for `base`, which it then owns.
    explicit ScrollingMenusStyle(QStyle* base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace tarnivo

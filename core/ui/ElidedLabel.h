#pragma once

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace tarnivo {

// A one-line label that shortens its text to the width it gets; its tooltip shows the whole text.
class ElidedLabel final : public QLabel {
  public:
    explicit ElidedLabel(QWidget* parent, Qt::TextElideMode mode = Qt::ElideRight) : QLabel(parent), mode(mode) {}
    void setFullText(const QString& text)
    {
        full = text;
        setToolTip(text);
        elide();
        updateGeometry();
    }
    const QString& fullText() const { return full; }

  protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // The whole text's width: a layout with room gives it all, and only a narrow one cuts it.
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(full) + 2 * margin() + m.left() + m.right() + 1,
                QLabel::sizeHint().height()};
    }

  private:
    void elide() { setText(fontMetrics().elidedText(full, mode, std::max(width(), 1))); }
    Qt::TextElideMode mode;
    QString full;
};

} // namespace tarnivo

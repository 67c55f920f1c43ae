#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPointer>

namespace tarnivo {

// A magnifying-glass image that opens its pop-up button's menu when clicked; without a button a click
// does nothing.
class MagnifyingGlassPopupClick final : public QLabel {
    Q_OBJECT

  public:
    explicit MagnifyingGlassPopupClick(QWidget* parent = nullptr);

    QPointer<QComboBox> popupButton;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace tarnivo

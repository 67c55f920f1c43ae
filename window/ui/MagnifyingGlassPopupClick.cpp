/*
 * Shows a 16 by 16 symbol as its pixmap and turns a mouse press into opening the linked pop-up
 * button.
 */
#include "window/ui/MagnifyingGlassPopupClick.h"

#include "core/ui/Images.h"

namespace tarnivo {

MagnifyingGlassPopupClick::MagnifyingGlassPopupClick(QWidget* parent) : QLabel(parent)
{
    setPixmap(Images::loadSymbol("magnifyingglass").pixmap(16, 16));
}

void MagnifyingGlassPopupClick::mousePressEvent(QMouseEvent*)
{
    if (popupButton)
        popupButton->showPopup();
}

} // namespace tarnivo

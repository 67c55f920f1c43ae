#pragma once

#include <string>

class QWidget;

namespace tarnivo {

class DefaultsStore;

// A window's frame kept between launches under a defaults key (the window's geometry as Qt saves it).
namespace WindowFrame {
// Puts the window where it was saved last; nothing when no frame was saved.
void restore(QWidget& window, const DefaultsStore& store, const std::string& key);
void save(const QWidget& window, DefaultsStore& store, const std::string& key);
// Puts the window in the middle of the available area of its screen (the primary one when it is on
// none), made smaller where the area is smaller.
void centre(QWidget& window);
// Brings a shown window whose frame is not inside one screen's available area into the middle of the
// area of its screen (the primary one when it is on none), made smaller where the area is smaller.
void keepOnScreen(QWidget& window);
// Shows the window, minimized or not, inside the screen (as keepOnScreen), raised and active.
void bringForward(QWidget& window);
// The desktop's Close key (Ctrl+W, and the platform's others) closes the window while it is active.
void closesWithCloseKey(QWidget& window);
} // namespace WindowFrame

} // namespace tarnivo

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
} // namespace WindowFrame

} // namespace tarnivo

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "companion/Companion.h"

namespace tarnivo::HotKeyKeys {

// The X keysym of a Qt key, and its name as the desktop's shortcut triggers write it; none for a key
// that has no keysym of its own here (a Qt key of the modifiers, or an unknown one).
std::optional<std::uint32_t> keySym(std::int64_t qtKey);
std::optional<std::string> keySymName(std::int64_t qtKey);

// The X modifier mask of Qt modifier bits (Shift, Control, Alt as Mod1, Meta as Mod4).
std::uint16_t x11Modifiers(std::int64_t qtModifiers);

// The trigger a shortcut portal is offered: "CTRL+ALT+F1" (modifiers SHIFT, CTRL, ALT, LOGO, then the
// keysym's name); none when the key has no name.
std::optional<std::string> portalTrigger(const HotKey& key);

// "Ctrl+F1", for the log.
std::string displayText(const HotKey& key);

} // namespace tarnivo::HotKeyKeys

#pragma once

#include <cstdint>
#include <optional>

#include "core/DefaultsStore.h"

namespace tarnivo {

// The bring-to-front hot key in Qt's key terms, the form the application's recorder stores under
// "hotKeyShortcut": {"KeyCode": Qt key, "ModifierFlags": Qt modifier bits}.
struct HotKey {
    std::int64_t keyCode = -1;
    std::int64_t modifierFlags = 0;
    bool operator==(const HotKey&) const = default;
};

namespace CompanionSettings {
inline constexpr const char* showInMenuBar = "showInMenuBar";
inline constexpr const char* bringToFrontHotKey = "bringToFrontHotKey";
inline constexpr const char* hotKeyShortcut = "hotKeyShortcut";
// Ctrl+F1 (Qt::Key_F1 with Qt::ControlModifier).
inline constexpr HotKey defaultHotKey{0x01000030, 0x04000000};

// Registers the default hot key in the store (a stored value takes precedence).
void registerDefaults(DefaultsStore& store);
// The hot key stored, else the registered one; none when it has no key or another form.
std::optional<HotKey> hotKey(const DefaultsStore& store);
// Stores the hot key (the Settings window's recorder), or removes it for none.
void setHotKey(DefaultsStore& store, const std::optional<HotKey>& key);
} // namespace CompanionSettings

} // namespace tarnivo

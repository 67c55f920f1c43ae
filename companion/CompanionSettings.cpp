/*
 * Reads and writes the hot key as a two-number dictionary under a single store key. Register the
 * default before reading, so that a store without a saved key still yields one.
 */
#include "companion/CompanionSettings.h"

namespace tarnivo {

namespace CompanionSettings {

void registerDefaults(DefaultsStore& store)
{
    store.registerDefaults(
        {{hotKeyShortcut, {{"KeyCode", defaultHotKey.keyCode}, {"ModifierFlags", defaultHotKey.modifierFlags}}}});
}

std::optional<HotKey> hotKey(const DefaultsStore& store)
{
    const auto stored = store.dictionary(hotKeyShortcut);
    if (!stored)
        return std::nullopt;
    const auto code = stored->find("KeyCode");
    const auto flags = stored->find("ModifierFlags");
    // Both entries must be integers and the key code not negative, so a stored default-constructed
    // HotKey, with keyCode -1, reads back as none.
    if (code == stored->end() || flags == stored->end() || !code->is_number_integer() ||
        !flags->is_number_integer() || code->get<std::int64_t>() < 0)
        return std::nullopt;
    return HotKey{code->get<std::int64_t>(), flags->get<std::int64_t>()};
}

void setHotKey(DefaultsStore& store, const std::optional<HotKey>& key)
{
    if (!key)
        store.removeObject(hotKeyShortcut);
    else
        store.set(hotKeyShortcut, {{"KeyCode", key->keyCode}, {"ModifierFlags", key->modifierFlags}});
}

} // namespace CompanionSettings

} // namespace tarnivo

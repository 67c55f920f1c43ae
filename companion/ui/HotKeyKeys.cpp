/*
 * Translates Qt key codes and modifier bits into X keysyms and masks, portal trigger strings and
 * log text. The functions are stateless. Both key lookups search one shared table first and then
 * compute function keys, letters and digits from their code ranges.
 */
#include "companion/ui/HotKeyKeys.h"

#include <array>
#include <cctype>

#include <QKeySequence>

namespace tarnivo::HotKeyKeys {

namespace {

// One key whose keysym and name can't be computed from its Qt code.
struct Special {
    Qt::Key key;
    std::uint32_t keySym;
    const char* name;
};

constexpr std::array specials{
    Special{Qt::Key_Escape, 0xff1b, "Escape"},   Special{Qt::Key_Tab, 0xff09, "Tab"},
    Special{Qt::Key_Backspace, 0xff08, "BackSpace"}, Special{Qt::Key_Return, 0xff0d, "Return"},
    Special{Qt::Key_Enter, 0xff8d, "KP_Enter"}, Special{Qt::Key_Insert, 0xff63, "Insert"},
    Special{Qt::Key_Delete, 0xffff, "Delete"},   Special{Qt::Key_Pause, 0xff13, "Pause"},
    Special{Qt::Key_Print, 0xff61, "Print"},     Special{Qt::Key_Home, 0xff50, "Home"},
    Special{Qt::Key_End, 0xff57, "End"},         Special{Qt::Key_Left, 0xff51, "Left"},
    Special{Qt::Key_Up, 0xff52, "Up"},           Special{Qt::Key_Right, 0xff53, "Right"},
    Special{Qt::Key_Down, 0xff54, "Down"},       Special{Qt::Key_PageUp, 0xff55, "Prior"},
    Special{Qt::Key_PageDown, 0xff56, "Next"},   Special{Qt::Key_Space, 0x20, "space"},
};

// Bits of the X core protocol's modifier state.
constexpr std::uint16_t shiftMask = 1, controlMask = 4, mod1Mask = 8, mod4Mask = 64;

} // namespace

std::optional<std::uint32_t> keySym(std::int64_t qtKey)
{
    for (const Special& special : specials)
        if (special.key == qtKey)
            return special.keySym;
    // Both ranges are contiguous, so the offset carries over: F3 is 2 past F1 and gives 0xffc0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return 0xffbe + static_cast<std::uint32_t>(qtKey - Qt::Key_F1);
    // Qt's Latin-1 keys are the keysyms, letters in their upper case; the keymap lists the lower.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<std::uint32_t>(qtKey - Qt::Key_A + 'a');
    // Letters must be handled before this range, or A would give 0x41 instead of 0x61. Space is
    // left out because the table has it.
    if (qtKey > Qt::Key_Space && qtKey <= 0xff)
        return static_cast<std::uint32_t>(qtKey);
    return std::nullopt;
}

// Covers fewer keys than keySym(): a comma has a keysym but no name here, so portalTrigger() gives
// none for it.
std::optional<std::string> keySymName(std::int64_t qtKey)
{
    for (const Special& special : specials)
        if (special.key == qtKey)
            return special.name;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F35)
        return "F" + std::to_string(qtKey - Qt::Key_F1 + 1);
    // Qt's codes for these keys equal their ASCII characters, so A (0x41) becomes "a"; tolower
    // leaves digits alone.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return std::string(1, static_cast<char>(std::tolower(static_cast<int>(qtKey))));
    return std::nullopt;
}

// Control with Alt gives 4 | 8 = 12. Other Qt bits, such as the keypad flag, are dropped.
std::uint16_t x11Modifiers(std::int64_t qtModifiers)
{
    std::uint16_t mask = 0;
    if (qtModifiers & Qt::ShiftModifier)
        mask |= shiftMask;
    if (qtModifiers & Qt::ControlModifier)
        mask |= controlMask;
    if (qtModifiers & Qt::AltModifier)
        mask |= mod1Mask;
    if (qtModifiers & Qt::MetaModifier)
        mask |= mod4Mask;
    return mask;
}

std::optional<std::string> portalTrigger(const HotKey& key)
{
    const auto name = keySymName(key.keyCode);
    if (!name)
        return std::nullopt;
    std::string trigger;
    // The array fixes the order of the prefixes whatever the bits: Alt, Shift and A give
    // "SHIFT+ALT+a".
    for (auto [modifier, text] : {std::pair{Qt::ShiftModifier, "SHIFT+"}, std::pair{Qt::ControlModifier, "CTRL+"},
                                  std::pair{Qt::AltModifier, "ALT+"}, std::pair{Qt::MetaModifier, "LOGO+"}})
        if (key.modifierFlags & modifier)
            trigger += text;
    return trigger + *name;
}

std::string displayText(const HotKey& key)
{
    // The stored 64-bit values are narrowed to Qt's own types, so that QKeySequence can write the
    // text.
    const QKeyCombination combination(Qt::KeyboardModifiers::fromInt(static_cast<int>(key.modifierFlags)),
                                      static_cast<Qt::Key>(key.keyCode));
    return QKeySequence(combination).toString().toStdString();
}

} // namespace tarnivo::HotKeyKeys

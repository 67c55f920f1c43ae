/*
 * Runs a table of Qt key and modifier pairs through HotKeyKeys and checks the three results made
 * from each: X11 keysym, X11 modifier mask and portal trigger text.
 */
#include "companion/ui/HotKeyKeys.h"

#include <Qt>
#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(HotKeyKeysTest, QtKeysBecomeKeySymsAndTriggers)
{
    struct Case {
        std::int64_t key;
        std::int64_t modifiers;
        std::optional<std::uint32_t> keySym;
        std::uint16_t x11Modifiers;
        std::optional<std::string> trigger;
    };
    // In the masks Shift is 1, Control 4, Alt 8 and Meta 64, so Control with Alt gives 12. The
    // keypad flag adds nothing. A comma has a keysym but no trigger, and Control pressed as the
    // key has neither, though its mask is still 4.
    const std::vector<Case> cases{
        {Qt::Key_F1, Qt::ControlModifier, 0xffbe, 4, "CTRL+F1"},
        {Qt::Key_F12, Qt::ShiftModifier | Qt::AltModifier, 0xffc9, 1 | 8, "SHIFT+ALT+F12"},
        {Qt::Key_A, Qt::MetaModifier, 'a', 64, "LOGO+a"},
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, '5', 4, "CTRL+5"},
        {Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, 0x20, 4 | 8, "CTRL+ALT+space"},
        {Qt::Key_PageDown, 0, 0xff56, 0, "Next"},
        {Qt::Key_Comma, Qt::ControlModifier, ',', 4, std::nullopt},
        {Qt::Key_Control, Qt::ControlModifier, std::nullopt, 4, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HotKeyKeys::keySym(c.key), c.keySym) << std::hex << c.key;
        EXPECT_EQ(HotKeyKeys::x11Modifiers(c.modifiers), c.x11Modifiers) << std::hex << c.key;
        EXPECT_EQ(HotKeyKeys::portalTrigger({c.key, c.modifiers}), c.trigger) << std::hex << c.key;
    }
    EXPECT_EQ(HotKeyKeys::displayText(CompanionSettings::defaultHotKey), "Ctrl+F1");
}

} // namespace
} // namespace tarnivo

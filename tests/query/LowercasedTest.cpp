#include "query/TextSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// ASCII text takes a shortcut; every ASCII character must come out as the Unicode lowering gives it.
TEST(Lowercased, AsciiShortcutAgreesWithUnicodeLowering)
{
    for (int c = 1; c < 0x80; ++c) {
        const std::string ascii(1, static_cast<char>(c));
        // A trailing "É" sends the same character through the Unicode path.
        EXPECT_EQ(lowercased(ascii) + "\xC3\xA9", lowercased(ascii + "\xC3\x89")) << "character " << c;
    }
    EXPECT_EQ(lowercased("Report ALPHA 2024.TXT"), "report alpha 2024.txt");
    EXPECT_EQ(lowercased("\xC3\x80LPHA \xC4\xB0"), "\xC3\xA0lpha i\xCC\x87");
}

} // namespace
} // namespace tarnivo

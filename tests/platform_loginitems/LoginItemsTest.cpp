/*
 * Checks how LoginItems turns a command into the Exec value of a desktop entry, and how it writes,
 * rewrites and removes that entry in the autostart folder. The tests that touch files create a
 * ScopedXdg first and then build their paths from XDG_CONFIG_HOME.
 */
#include "platform/loginitems/LoginItems.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/AtomicFile.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

TEST(LoginItems, ExecQuoting)
{
    // A space or an apostrophe calls for quotes, and an empty argument needs them to remain an
    // argument. A percent sign is doubled, since a single one begins a field code. One backslash
    // becomes two inside the quotes and four in the file. A line break or a byte that is not UTF-8
    // gives no value at all.
    const struct {
        std::vector<std::string> argv;
        std::optional<std::string> exec;
    } cases[] = {
        {{"/usr/bin/tarnivo-helper"}, "/usr/bin/tarnivo-helper"},
        {{"/opt/My Apps/helper"}, R"("/opt/My Apps/helper")"},
        {{"/opt/100%/helper"}, "/opt/100%%/helper"},
        // Escaped inside the quotes, then each backslash escaped again for the string value.
        {{"/opt/$x/a\"b`c\\d"}, R"("/opt/\\$x/a\\"b\\`c\\\\d")"},
        {{"/opt/it's", "--flag"}, R"("/opt/it's" --flag)"},
        {{"/opt/a", ""}, R"(/opt/a "")"},
        {{"/opt/line\nbreak"}, std::nullopt},
        {{"/opt/bad\xFF"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginItems::execValue(c.argv), c.exec) << c.argv[0];
}

TEST(LoginItems, RegisterWritesTheAutostartEntryAndUnregisterRemovesIt)
{
    test::ScopedXdg xdg;
    const auto file = *LoginItems::autostartFile("com.example.Helper");
    EXPECT_EQ(file,
              std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "autostart/com.example.Helper.desktop");

    ASSERT_EQ(LoginItems::registerItem("com.example.Helper", "Helper", "/opt/My Apps/helper"), std::nullopt);
    EXPECT_EQ(AtomicFile::read(file), "[Desktop Entry]\nType=Application\nName=Helper\n"
                                      "Exec=\"/opt/My Apps/helper\"\nNoDisplay=true\n");
    // Registering again rewrites the same entry.
    ASSERT_EQ(LoginItems::registerItem("com.example.Helper", "Helper", "/opt/helper"), std::nullopt);
    // The new path has no space, so it stands without quotes.
    EXPECT_NE(AtomicFile::read(file)->find("Exec=/opt/helper\n"), std::string::npos);

    EXPECT_EQ(LoginItems::unregisterItem("com.example.Helper"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
    // Removing an entry that is already gone counts as success.
    EXPECT_EQ(LoginItems::unregisterItem("com.example.Helper"), std::nullopt);
}

TEST(LoginItems, FailuresAreReported)
{
    test::ScopedXdg xdg;
    // A program whose path cannot be written in an entry.
    EXPECT_TRUE(LoginItems::registerItem("com.example.Helper", "Helper", "/opt/a\nb").has_value());
    // The autostart folder cannot be made.
    const auto autostart = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "autostart";
    // A regular file takes the folder's name, so making the folder fails whatever rights the test
    // runs with.
    AtomicFile::write(autostart, "not a folder");
    EXPECT_TRUE(LoginItems::registerItem("com.example.Helper", "Helper", "/opt/helper").has_value());
}

} // namespace
} // namespace tarnivo

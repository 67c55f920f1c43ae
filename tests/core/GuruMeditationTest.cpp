/*
 * Checks the wording of an error report and the decisions behind it: which errors count as a
 * cancellation, and how the architecture and the system's name are read from raw text. Nearly all
 * input is passed in or written by the test, so the expected strings do not depend on the host;
 * cpuArchitecture() alone asks the real machine, and there just the presence of a value is
 * checked.
 */
#include "core/GuruMeditation.h"

#include <cerrno>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

using namespace GuruMeditation;

TEST(GuruMeditation, ReportLines)
{
    const Error error{"POSIX", 13, "open: Permission denied"};
    ProcessFacts facts{"tarnivo", "0.1.0", "Debian GNU/Linux 12 (bookworm)", 8, "x86_64"};
    EXPECT_EQ(errorToDetailedString(error, &GMTrace::shared(), "/src/caches/ContentCache.cpp", 42, facts),
              "tarnivo v0.1.0 error details:\n"
              "File: ContentCache  Line: 42\n"
              "Trace: \n"
              "Error Domain=POSIX Code=13 \"open: Permission denied\"\n"
              "OS: Debian GNU/Linux 12 (bookworm)\n"
              "Mac Cores: 8  Arch: x86_64\n"
              "---------------------------------------");

    // A missing fact keeps its line and prints a placeholder, and a null trace still gives an
    // empty Trace line.
    facts.version.reset();
    facts.architecture.reset();
    const auto report = errorToDetailedString(error, nullptr, "Export.h", 7, facts);
    EXPECT_TRUE(
        report.starts_with("tarnivo vUnknown Version error details:\nFile: Export  Line: 7\nTrace: \n"))
        << report;
    EXPECT_NE(report.find("Mac Cores: 8  Arch: Unknown\n"), std::string::npos) << report;
}

TEST(GuruMeditation, CancellationsRaiseNothing)
{
    // Domain and code are judged together: -128 cancels in both domains tried here, 3072 under
    // NSCocoaErrorDomain but not POSIX, and ECANCELED the other way round.
    const struct {
        Error error;
        bool cancelled;
    } cases[] = {
        {{"NSOSStatusErrorDomain", -128, ""}, true},
        {{"POSIX", -128, ""}, true},
        {{"NSCocoaErrorDomain", 3072, ""}, true},
        {{"POSIX", ECANCELED, ""}, true},
        {{"POSIX", 3072, ""}, false},
        {{"NSCocoaErrorDomain", ECANCELED, ""}, false},
        {{"POSIX", EACCES, ""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUserCancellation(c.error), c.cancelled) << c.error.domain << " " << c.error.code;
}

TEST(GuruMeditation, ArchitectureFromMachineField)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL bytes that a plain C string would end at. The field stops at its
    // first NUL, which drops "junk", then loses the whitespace around it; an empty or non-ASCII
    // rest gives no value.
    const struct {
        std::string_view field;
        std::optional<std::string> arch;
    } cases[] = {
        {"x86_64\0\0\0\0"sv, "x86_64"},
        {"\taarch64\n\0junk"sv, "aarch64"},
        {"\0\0\0"sv, std::nullopt},
        {"arm\xC3\xA9\0"sv, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(architectureFromMachineField(c.field), c.arch);
    EXPECT_TRUE(cpuArchitecture().has_value());
}

TEST(GuruMeditation, OperatingSystemFromOsRelease)
{
    // Either kind of quote is removed and backslash escapes are undone. The key has to match from
    // the start of its line, so X_PRETTY_NAME does not count.
    const struct {
        std::string_view text;
        std::optional<std::string> name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Arch Linux'", "Arch Linux"},
        {"PRETTY_NAME=Plain", "Plain"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"", "Say \"hi\" $HOME"},
        {"NAME=Debian\nX_PRETTY_NAME=no", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prettyNameFromOsRelease(c.text), c.name) << c.text;

    test::TempFolder folder;
    EXPECT_EQ(operatingSystemVersion(folder.path / "missing"), "Linux");
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // next line reads it.
    std::ofstream(folder.path / "os-release") << "ID=x\nPRETTY_NAME=\"Tiny OS 1\"\n";
    EXPECT_EQ(operatingSystemVersion(folder.path / "os-release"), "Tiny OS 1");
}

} // namespace
} // namespace tarnivo

/*
 * Checks how FilePeek turns the start of a file into a hex dump and what it reports when there is
 * nothing to dump. The first test feeds byte strings straight to the formatter; the second makes
 * real files, has them read, and compares the large file's text with the formatter's own output
 * through dumpOf. The read tests therefore rely on the layout the first test pins down.
 */
#include "inspector/FilePeek.h"

#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace tarnivo {
namespace {

std::string dumpOf(const std::string& bytes)
{
    return FilePeek::hexDump({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(FilePeek, RowsOfSixteenBytesWithTheirCharactersUnderThem)
{
    // The hex part of each row is padded to 47 columns, even in a short last row: "abc" gives 6
    // digits and 41 spaces, a full row 32 digits and 15 spaces. The character row is not padded.
    // Bytes 00, 1f, 7f and ab show as a dot, while a space stays a space.
    const struct {
        std::string bytes;
        std::string dump;
    } cases[] = {
        {"abc", "616263" + std::string(41, ' ') + "\na b c"},
        {std::string("\x00\x41\x7f\x20", 4), "00417f20" + std::string(39, ' ') + "\n. A .  "},
        {"0123456789abcdef", "30313233343536373839616263646566" + std::string(15, ' ') +
                                 "\n0 1 2 3 4 5 6 7 8 9 a b c d e f"},
        {"0123456789abcdef~", "30313233343536373839616263646566" + std::string(15, ' ') +
                                  "\n0 1 2 3 4 5 6 7 8 9 a b c d e f\n7e" + std::string(45, ' ') + "\n~"},
        {"\x1f\xab", "1fab" + std::string(43, ' ') + "\n. ."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dumpOf(c.bytes), c.dump) << c.bytes;
}

TEST(FilePeek, ReadsTheFirstKibibyteOfRegularFilesOnly)
{
    test::TempFolder folder;
    const auto path = [&](const char* name) { return (folder.path / name).string(); };
    // Each stream is a temporary, closed at the end of its statement, so the bytes are on disk
    // before anything reads them.
    std::ofstream(path("large")) << std::string(1025, 'x');
    std::ofstream(path("empty"));
    std::ofstream(path("locked")) << "secret";
    ::chmod(path("locked").c_str(), 0);
    // Opening a pipe for reading normally waits for a writer, and none comes here; the read has to
    // give Unreadable instead of hanging.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);

    const auto large = FilePeek::read(path("large"));
    ASSERT_TRUE(std::holds_alternative<FilePeek::Hex>(large));
    // 1024 bytes fill 64 rows of 16; the 1025th byte would begin another row.
    EXPECT_EQ(std::get<FilePeek::Hex>(large).text, dumpOf(std::string(1024, 'x'))) << "64 rows, not 65";
    EXPECT_EQ(FilePeek::read(path("empty")), FilePeek::Content(FilePeek::Empty{}));
    for (const char* name : {"missing", "pipe"})
        EXPECT_EQ(FilePeek::read(path(name)), FilePeek::Content(FilePeek::Unreadable{})) << name;
    EXPECT_EQ(FilePeek::read(folder.path.string()), FilePeek::Content(FilePeek::Unreadable{}));
    if (::geteuid() != 0) // root reads whatever the mode says
        EXPECT_EQ(FilePeek::read(path("locked")), FilePeek::Content(FilePeek::Unreadable{}));
}

} // namespace
} // namespace tarnivo

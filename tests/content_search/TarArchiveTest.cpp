/*
 * Builds tar bytes in memory and checks the archive code at two levels. The parsing tests go
 * through parse and compare the resulting entries with tables of expected paths, kinds and sizes.
 * The other tests write the bytes into a temporary folder, since opening, searching and extracting
 * take a file path. Extraction is checked by its error value, where nullopt means success, and by
 * what is left on disk.
 */
#include "content/search/TarArchive.h"

#include "tests/content_search/ArchiveFixtures.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/xattr.h>

namespace tarnivo {

namespace {

using test::TarMember;

std::vector<TarArchive::Entry> parse(const std::string& bytes)
{
    // Pointer and length are passed together because tar blocks are padded with NUL bytes, which
    // would end a C string early. The buffer is borrowed, so the string has to outlive this call.
    return TarArchive::parseBlocks({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::vector<std::string> paths(const std::vector<TarArchive::Entry>& entries)
{
    std::vector<std::string> p;
    for (const auto& e : entries)
        p.push_back(e.path);
    return p;
}

void write(const std::filesystem::path& path, const std::string& bytes)
{
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

TEST(TarArchive, ListsMembers)
{
    struct Case {
        std::string name;
        std::string tar;
        std::vector<std::string> paths;
    };
    // Longer than the 8192 characters the table expects back, so the long name is cut and still
    // replaces the "x" of the member after it.
    const std::string longName(9000, 'n');
    // Passing false to tarWith leaves off the closing zero blocks, so a case can add its own. In
    // "truncated data" the first 1024 bytes are just the two 512-byte headers: "b" has none of its
    // 2000 bytes and is dropped. A size of "12x" ends the list at "b", so the sound "c" behind it
    // is not reached. The explicit length 10 keeps the NUL inside the blank-padded size, which
    // must still read as 5 for "b" to be found at the right block.
    const std::vector<Case> cases = {
        {"prefix", test::tarWith({{"b.txt", "x", '0', "a"}}), {"a/b.txt"}},
        {"old gnu ignores prefix", test::tarWith({{"b.txt", "x", '0', "a", false}}), {"b.txt"}},
        {"pax path for the next only", test::tarWith({test::paxPathMember("long/pax.txt"), {"short"}, {"second"}}),
         {"long/pax.txt", "second"}},
        {"gnu long name cut", test::tarWith({{"././@LongLink", longName, 'L'}, {"x"}}), {std::string(8192, 'n')}},
        {"one zero block then more", test::tarWith({{"a"}}, false) + std::string(512, '\0') + test::tarWith({{"b"}}),
         {"a", "b"}},
        {"ends after one zero block", test::tarWith({{"a"}}, false) + std::string(512, '\0'), {"a"}},
        {"bad size ends the list", test::tarWith({{"a"}, {"b", "", '0', "", true, false, "12x"}, {"c"}}), {"a"}},
        {"blanks in numbers", test::tarWith({{"a", "hello", '0', "", true, false, std::string(" 0000005\0 ", 10)}, {"b"}}), {"a", "b"}},
        {"truncated data", test::tarWith({{"a"}, {"b", std::string(2000, 'x')}}, false).substr(0, 1024), {"a"}},
        {"too short", std::string(100, 'x'), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths(parse(c.tar)), c.paths) << c.name;
}

TEST(TarArchive, CategoriesSizesAndTimes)
{
    const auto entries = parse(test::tarWith(
        {{"dir", "", '5'}, {"link", "", '2'}, {"dir2/"}, {"big", std::string(700, 'b'), '0', "", true, true}}));
    // Stops the test here on a wrong count, since the lines below index up to entry 3.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].category, FoundItem::Category::directory);
    EXPECT_EQ(entries[1].category, FoundItem::Category::link);
    // No type flag is given for this member; the trailing slash alone makes it a directory.
    EXPECT_EQ(entries[2].category, FoundItem::Category::directory);
    EXPECT_EQ(entries[3].size, 700u); // base-256
    EXPECT_EQ(entries[3].modified, 1700000000);
}

TEST(TarArchive, SearchesNamesAndExtractsMembers)
{
    test::TempFolder folder;
    const auto tar = folder.path / "backup.tar";
    write(tar, test::tarWith({{"docs/Résumé.txt", "text"},
                              {"docs/._Résumé.txt", test::appleDouble(std::string(32, 'F'), "fork")},
                              {"docs/other.txt", "o"}}));
    ASSERT_TRUE(TarArchive::canSearch(tar));
    // The plain word "resume" finds "Résumé.txt", so this search ignores both case and accents.
    const auto found = TarArchive::search(tar, {"resume"}, false, false, ContentProgress::none());
    ASSERT_EQ(found.size(), 1u); // the companion is never listed
    EXPECT_EQ(found[0].title, "Résumé.txt");
    EXPECT_EQ(found[0].location, "docs/Résumé.txt");
    // No single name holds both words, so asking for all of them finds nothing.
    EXPECT_TRUE(TarArchive::search(tar, {"resume", "other"}, true, false, ContentProgress::none()).empty());
    EXPECT_TRUE(TarArchive::search(tar, {"resume"}, false, true, ContentProgress::none()).empty());

    const auto out = folder.path / "out.txt";
    EXPECT_EQ(TarArchive::extract(tar, "docs/Résumé.txt", out), std::nullopt);
    // The content is the member's own data. The companion's 32 bytes of Finder info go into an
    // extended attribute instead, read below.
    EXPECT_EQ(read(out), "text");
    char info[64];
    const auto length = ::getxattr(out.c_str(), "user.com.apple.FinderInfo", info, sizeof info);
    // The value comes back without a terminating NUL, so the length bounds the string.
    if (length >= 0) // tmpfs without user attributes ignores them
        EXPECT_EQ(std::string(info, static_cast<std::size_t>(length)), std::string(32, 'F'));

    // Never over an existing file or through a link.
    EXPECT_EQ(TarArchive::extract(tar, "docs/other.txt", out), TarArchive::ExtractError::writeFailed);
    // The link's target does not exist, so a check that follows links would take the destination
    // as free. The last check shows that nothing was created through it.
    std::filesystem::create_symlink(folder.path / "elsewhere", folder.path / "link");
    EXPECT_EQ(TarArchive::extract(tar, "docs/other.txt", folder.path / "link"), TarArchive::ExtractError::writeFailed);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "elsewhere"));

    // Members are looked up by the path exactly as listed; a leading "./" is not stripped.
    EXPECT_EQ(TarArchive::extract(tar, "./docs/other.txt", folder.path / "n"), TarArchive::ExtractError::notFound);
    // Asks to cancel from the start. The archive is missing as well, so the result shows that the
    // cancel is seen before the missing file is reported.
    const ContentProgress cancelled{[](float) {}, [] { return true; }};
    EXPECT_EQ(TarArchive::extract(folder.path / "missing.tar", "x", folder.path / "c", cancelled),
              TarArchive::ExtractError::cancelled);
}

TEST(TarArchive, RefusesDataOutsideTheFile)
{
    test::TempFolder folder;
    const auto tar = folder.path / "cut.tar";
    // A member that claims more bytes than the file holds is listed only when its blocks fit.
    std::string bytes = test::tarWith({{"huge", "", '0', "", true, false, "77777777777"}}, false);
    // Eleven octal sevens claim 8,589,934,591 bytes, while the file holds no data block at all.
    write(tar, bytes);
    const auto archive = TarArchive::open(tar);
    // Opening succeeds even though the only member is unusable; extraction then reports notFound
    // because the member is not in the list.
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->entries().empty());
    EXPECT_EQ(TarArchive::extract(tar, "huge", folder.path / "h"), TarArchive::ExtractError::notFound);
}

} // namespace tarnivo

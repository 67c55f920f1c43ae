#include <gtest/gtest.h>

#include "content/ZipArchive.h"
#include "tests/content/ContentFixtures.h"
#include "tests/core/UtilsTestSupport.h"

#include <sys/stat.h>

namespace tarnivo {
namespace {

ZipArchive::Bytes bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

void putU32(std::string& data, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<char>(v >> (8 * i));
}

TEST(ZipArchive, DirectoryReadingAndItsLimits)
{
    const std::string two = test::zipWith({{"a.txt", "alpha"}, {"dir/", ""}});
    struct Case {
        const char* what;
        std::string data;
        std::size_t entries;
    };
    std::string commented = two;
    commented[commented.size() - 2] = char(0xFF), commented[commented.size() - 1] = char(0xFF);
    commented += std::string(65535, 'c');
    std::string tooFar = commented + "x";
    std::string zip64 = two;
    putU32(zip64, zip64.size() - 22 + 16, 0xFFFFFFFF);
    std::string badSecond = two;
    badSecond[badSecond.find("PK\1\2", badSecond.find("PK\1\2") + 1) + 3] = 9;
    const Case cases[] = {
        {"plain", two, 2},
        {"longest comment", commented, 2},
        {"end record too far from the end", tooFar, 0},
        {"zip64 marker", zip64, 0},
        {"second header damaged", badSecond, 1},
        {"too short", "PK", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZipArchive::parseCentralDirectory(bytesOf(c.data)).size(), c.entries) << c.what;

    ZipArchive archive(bytesOf(two));
    ASSERT_TRUE(archive.entry("dir/"));
    EXPECT_EQ(archive.entry("dir/")->category, ZipArchive::Category::directory);
    EXPECT_EQ(archive.entry("dir"), nullptr);
}

TEST(ZipArchive, DecompressChecksSizeAndCRCAndRefusesMoreThanDeclared)
{
    const std::string content(100000, 'z');
    for (bool stored : {false, true}) {
        ZipArchive archive(bytesOf(test::zipWith({{"m", content}}, stored)));
        auto bytes = archive.decompress(*archive.entry("m"), ContentProgress::none());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->end()), content);
        // The caller's limit: a member claiming more is refused before any work.
        const auto entry = *archive.entry("m");
        EXPECT_TRUE(archive.decompress(entry, ContentProgress::none(), entry.uncompressedSize));
        EXPECT_EQ(archive.decompress(entry, ContentProgress::none(), entry.uncompressedSize - 1).error(),
                  ZipArchive::ExtractError::tooLarge);

        struct Case {
            const char* what;
            std::function<void(ZipArchive::Entry&)> change;
            ZipArchive::ExtractError error;
        };
        const Case cases[] = {
            {"declared smaller", [](auto& e) { e.uncompressedSize -= 1; }, ZipArchive::ExtractError::corrupt},
            {"declared larger", [](auto& e) { e.uncompressedSize += 1; }, ZipArchive::ExtractError::corrupt},
            {"wrong crc", [](auto& e) { e.crc32 ^= 1; }, ZipArchive::ExtractError::corrupt},
            {"past the end", [](auto& e) { e.compressedSize += 1000000; }, ZipArchive::ExtractError::corrupt},
            {"bad header", [](auto& e) { e.localHeaderOffset += 1; }, ZipArchive::ExtractError::corrupt},
            {"method", [](auto& e) { e.method = 12; }, ZipArchive::ExtractError::unsupportedMethod},
            {"too large", [](auto& e) { e.uncompressedSize = 3'000'000'000; }, ZipArchive::ExtractError::tooLarge},
        };
        for (const auto& c : cases) {
            auto entry = *archive.entry("m");
            c.change(entry);
            auto result = archive.decompress(entry, ContentProgress::none());
            ASSERT_FALSE(result) << c.what;
            EXPECT_EQ(result.error(), c.error) << c.what << " stored " << stored;
        }
    }
    // A member that claims a large size but holds little costs only what it holds (decompress then
    // refuses the short length).
    ZipArchive::Bytes small{0x03, 0x00}; // an empty deflate stream
    auto inflated = ZipArchive::rawInflate(small, 1'900'000'000, ContentProgress::none());
    ASSERT_TRUE(inflated);
    EXPECT_EQ(inflated->size(), 0u);
    EXPECT_LT(inflated->capacity(), 1u << 20);
    EXPECT_TRUE(ZipArchive::rawInflate({}, 0, ContentProgress::none()));
    bool cancel = true;
    ContentProgress cancelling{[](float) {}, [&] { return cancel; }};
    ZipArchive archive(bytesOf(test::zipWith({{"m", content}})));
    EXPECT_EQ(archive.decompress(*archive.entry("m"), cancelling).error(), ZipArchive::ExtractError::cancelled);
}

// A member reaches its sink a bounded piece at a time as it is read: a sink that stops at the second
// piece has seen only two, so nothing ran ahead of it into memory; damage found at the end (the
// checksum) fails the member after its pieces went out.
TEST(ZipArchive, DecompressHandsTheMemberOverInBoundedPieces)
{
    std::string content(3 * ZipArchive::pieceSize + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7919 % 26));
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        ZipArchive archive(bytesOf(test::zipWith({{"m", content}}, stored)));
        auto entry = *archive.entry("m");
        std::string joined;
        std::size_t pieces = 0;
        std::size_t stopAt = 2;
        const auto sink = [&](std::span<const std::uint8_t> piece) {
            EXPECT_LE(piece.size(), ZipArchive::pieceSize);
            joined.append(piece.begin(), piece.end());
            return ++pieces != stopAt;
        };
        EXPECT_EQ(archive.decompress(entry, ContentProgress::none(), sink), ZipArchive::ExtractError::writeFailed);
        EXPECT_EQ(pieces, 2u);

        stopAt = 0;
        for (const bool damaged : {false, true}) {
            joined.clear();
            entry.crc32 ^= damaged ? 1 : 0;
            EXPECT_EQ(archive.decompress(entry, ContentProgress::none(), sink),
                      damaged ? std::optional(ZipArchive::ExtractError::corrupt) : std::nullopt);
            EXPECT_EQ(joined, content);
        }
    }
}

// An archive in a file is read by ranges: the same members as in memory; a file cut after it was
// opened fails the member, and what is not a regular file gives no archive.
TEST(ZipArchive, FilesAreReadByRanges)
{
    test::TempFolder folder;
    const std::string big(3 << 20, 'b'); // more than one step of the reads
    const std::string bytes = test::zipWith({{"a.txt", "alpha"}, {"big", big}, {"other", big}});
    const auto file = folder.path / "a.zip";
    test::writeFile(file, bytes);
    auto archive = ZipArchive::open(file);
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->entries().size(), 3u);
    EXPECT_EQ(archive->entries().size(), ZipArchive::parseCentralDirectory(bytesOf(bytes)).size());
    const auto member = archive->decompress(*archive->entry("big"), ContentProgress::none());
    ASSERT_TRUE(member);
    EXPECT_EQ(std::string(member->begin(), member->end()), big);

    std::filesystem::resize_file(file, bytes.size() / 2);
    EXPECT_EQ(archive->decompress(*archive->entry("other"), ContentProgress::none()).error(),
              ZipArchive::ExtractError::corrupt);
    ASSERT_EQ(::mkfifo((folder.path / "pipe.zip").c_str(), 0600), 0);
    EXPECT_FALSE(ZipArchive::open(folder.path / "pipe.zip"));
}

} // namespace
} // namespace tarnivo

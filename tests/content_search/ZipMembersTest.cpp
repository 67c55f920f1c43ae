#include "content/search/ContentSearchers.h"

#include "tests/content/ContentFixtures.h"
#include "tests/content_search/ArchiveFixtures.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace tarnivo {
namespace {

// The central directory's checksum of the member at `name`, changed: the data itself is intact.
std::string withWrongChecksum(std::string zip, const std::string& name)
{
    for (auto at = zip.find("PK\1\2"); at != std::string::npos; at = zip.find("PK\1\2", at + 4))
        if (zip.compare(at + 46, name.size(), name) == 0)
            zip[at + 16] ^= 1;
    return zip;
}

// A member goes into its file as it inflates, several pieces of it; one that fails on the way
// (damage found at its end, a cancel part-way, a file already there) leaves no file of its own.
TEST(ZipMembers, ExtractWritesTheMemberAndLeavesNothingOfOneThatFails)
{
    test::TempFolder folder;
    std::string big(5 * ZipArchive::pieceSize + 3, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31 % 251);
    const auto zip = folder.path / "a.zip";
    test::writeFile(zip, withWrongChecksum(test::zipWith({{"docs/big.bin", big},
                                                          {"__MACOSX/docs/._big.bin",
                                                           test::appleDouble(std::string(32, 'F'), "fork")},
                                                          {"bad.bin", big}}),
                                           "bad.bin"));
    const auto out = folder.path / "big.bin";
    ASSERT_EQ(ZipMembers::extract(zip, "docs/big.bin", out), std::nullopt);
    EXPECT_EQ(test::readFile(out), big);
    char info[64];
    const auto length = ::getxattr(out.c_str(), "user.com.apple.FinderInfo", info, sizeof info);
    if (length >= 0) // tmpfs without user attributes ignores them
        EXPECT_EQ(std::string(info, static_cast<std::size_t>(length)), std::string(32, 'F'));

    bool reported = false;
    const ContentProgress cancelledPartWay{[&](float percent) { reported = reported || percent > 0; },
                                           [&] { return reported; }};
    struct Case {
        const char* member;
        std::string destination;
        ContentProgress progress;
        ZipArchive::ExtractError error;
    } cases[] = {
        {"bad.bin", "bad.bin", ContentProgress::none(), ZipArchive::ExtractError::corrupt},
        {"docs/big.bin", "cancelled.bin", cancelledPartWay, ZipArchive::ExtractError::cancelled},
        {"docs/missing.bin", "missing.bin", ContentProgress::none(), ZipArchive::ExtractError::notFound},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZipMembers::extract(zip, c.member, folder.path / c.destination, c.progress), c.error) << c.member;
        EXPECT_FALSE(std::filesystem::exists(folder.path / c.destination)) << c.member;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(ZipMembers::extract(zip, "docs/big.bin", out), ZipArchive::ExtractError::writeFailed);
    EXPECT_EQ(test::readFile(out), big);
}

} // namespace
} // namespace tarnivo

/*
 * Checks that a bookmark made from a path resolves only while the path still names the same file,
 * or one the caller accepts in its place. Each test writes files in a temporary folder, takes the
 * bookmark's bytes, then changes the file or the bytes and looks at the result. The steps on disk
 * build on each other, so their order decides which outcome is due.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "platform/bookmarks/Bookmark.h"
#include "tests/core/UtilsTestSupport.h"

namespace tarnivo {
namespace {

// An existing file is truncated and rewritten in place, so it keeps its inode.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Bookmark, ResolvesWhileThePathNamesTheSameFile)
{
    test::TempFolder folder;
    auto file = folder.path / "a b.txt";
    writeFile(file, "one");
    auto data = Bookmark::bookmarkData(file);
    ASSERT_TRUE(data);
    // The fourth byte holds the format version; the malformed cases below change that byte.
    EXPECT_EQ((*data)[3], Bookmark::version);

    writeFile(file, "changed in place"); // same inode
    auto resolved = Bookmark::resolve(*data);
    ASSERT_TRUE(resolved) << resolved.error().message;
    EXPECT_EQ(*resolved, file);
}

TEST(Bookmark, ReportsRemovedReplacedAndMalformed)
{
    test::TempFolder folder;
    auto file = folder.path / "doc";
    writeFile(file, "x");
    // Taken from the first file and used on after that file has been replaced and removed.
    auto data = *Bookmark::bookmarkData(file);

    // Another file under the same name (rename over it, so the inode differs).
    auto other = folder.path / "other";
    writeFile(other, "y");
    std::filesystem::rename(other, file);
    auto replaced = Bookmark::resolve(data);
    ASSERT_FALSE(replaced);
    EXPECT_EQ(replaced.error().domain, "Bookmark");
    EXPECT_EQ(replaced.error().code, Bookmark::replaced);

    // Where the caller knows the file now there stands for the old one, the bookmark resolves as stale.
    const auto standsFor = [&](const std::filesystem::path& path) { return path == file; };
    auto stale = Bookmark::resolve(data, standsFor);
    ASSERT_TRUE(stale) << stale.error().message;
    EXPECT_EQ(stale->path, file);
    EXPECT_TRUE(stale->stale);
    // This bookmark was made from the file now there, so it isn't stale, even though the callback
    // would accept the path.
    auto fresh = Bookmark::resolve(*Bookmark::bookmarkData(file), standsFor);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->stale);
    auto refused = Bookmark::resolve(data, [](const std::filesystem::path&) { return false; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, Bookmark::replaced);

    std::filesystem::remove(file);
    // The callback can't stand in for a missing file: with nothing at the path the answer is
    // notFound.
    EXPECT_EQ(Bookmark::resolve(data, standsFor).error().code, Bookmark::notFound);
    auto gone = Bookmark::resolve(data);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().code, Bookmark::notFound);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto wrongVersion = data;
    wrongVersion[3] = 2;
    auto truncated = data;
    truncated.pop_back();
    // The file is gone by now, yet each case gives malformed and not notFound, so bad bytes are
    // recognised before the path counts.
    for (const Case& c : {Case{"empty", {}}, Case{"wrong version", wrongVersion}, Case{"truncated", truncated},
                          Case{"header only", {data.begin(), data.begin() + 24}}}) {
        auto r = Bookmark::resolve(c.bytes);
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(r.error().code, Bookmark::malformed) << c.what;
    }
    EXPECT_FALSE(Bookmark::bookmarkData(folder.path / "missing"));
}

} // namespace
} // namespace tarnivo

/*
 * Exercises archive browsing from cleaned member lists up to real archive files on disk. Flat
 * entries come from in-memory member lists, ContainerTree turns flat entries into single levels,
 * and CurrentContainer does both for a zip or tar opened from a path. The tests that go through
 * CurrentContainer or ContainerBrowsers first call ArchiveBrowsers::registerAll. The extraction
 * test follows one member through repeated requests, a changed archive and a copy edited by the
 * user, counting the subfolders of the preview directory to see what was kept or replaced.
 */
#include "content/search/ArchiveBrowsers.h"

#include "content/search/ArchiveTempFiles.h"
#include "core/StringUtils.h"
#include "platform/types/TypeRegistry.h"
#include "tests/content/ContentFixtures.h"
#include "tests/content_search/ArchiveFixtures.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Member = ContentExtractor::Member;

// The third field of Member is fixed at false here, and the defaults let a case give nothing but a
// path. A folder can be stated in two ways: by a trailing slash in the path or by isDirectory, and
// the cases use both.
Member member(std::string path, bool isDirectory = false, std::uint64_t size = 0, std::int64_t modified = 0)
{
    return Member{std::move(path), isDirectory, false, size, modified};
}

// Folds the folder flag into the text, so one comparison of string lists covers path, kind and
// order. An entry {"a/b", folder} becomes "a/b/", which shows that the entry's own path carries no
// trailing slash.
std::vector<std::string> paths(const std::vector<ContainerFlatEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.path + (e.isDirectory ? "/" : ""));
    return out;
}

TEST(ArchiveBrowsers, MemberPathsAreCleanedAndUnusableOnesLeftOut)
{
    // Traced through the separators case: "./a/b" loses its "./", "a\b" has its backslash turned
    // into a slash, "/a/b/" loses the leading slash and stays a folder, and "a/../b" is dropped
    // whole instead of being resolved to "b". Duplicates are kept, so "a/b" is listed twice.
    struct Case {
        const char* name;
        bool isZip;
        std::vector<Member> members;
        std::vector<std::string> listed; // folders end in "/"
    } cases[] = {
        {"zip companions", true, {member("Mac/"), member("__MACOSX/Mac/._a"), member("Mac/._a")}, {"Mac/"}},
        {"tar keeps __MACOSX", false, {member("__MACOSX/x"), member("a/._b")}, {"__MACOSX/x"}},
        {"separators", true, {member("./a/b"), member("a\\b"), member("/a/b/"), member("a/../b")}, {"a/b", "a/b", "a/b/"}},
        {"nothing left", false, {member("/"), member("./"), member(".."), member("a//")}, {"a/"}},
        {"folder by category", false, {member("d", true)}, {"d/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths(ArchiveContainerBrowser(c.members, c.isZip).normalisedFlatEntries()), c.listed);
    }
    // A zip keeps sizes over 4 GiB elsewhere and writes 0xFFFFFFFF in the field it lists.
    EXPECT_EQ(ArchiveContainerBrowser({member("big", false, 0xFFFFFFFF, 7)}, true).normalisedFlatEntries(),
              (std::vector<ContainerFlatEntry>{{"big", false, 0, 7}}));
    // In a tar the same number is a real size, so it must come through unchanged; only the zip
    // flag turns it into 0.
    EXPECT_EQ(ArchiveContainerBrowser({member("big", false, 0xFFFFFFFF)}, false).normalisedFlatEntries()[0].size,
              0xFFFFFFFFu);
}

TEST(ArchiveBrowsers, OneLevelAtATimeFoldersFirstInTheLocalizedOrder)
{
    using Node = ContainerEntryNode;
    // The list mixes the awkward shapes: "docs" exists only through the path of a file in it,
    // "zeta" has an entry of its own besides a child, and "both" is listed as a file although
    // another member lies beneath it.
    const std::vector<ContainerFlatEntry> flat = {
        {"docs/readme.txt", false, 12, 100}, {"file10", false, 10, 1}, {"file9", false, 9, 2},
        {"alpha", false, 1, 3},              {"zeta", true, 0, 40},    {"zeta/inner", false, 5, 5},
        {"both", false, 3, 6},               {"both/deeper", false, 4, 7}, {"Beta", true, 0, 8},
    };
    // A folder known only from deeper paths gets size 0 and time 0, as "docs" does. "both" becomes
    // such a folder too and loses its file entry's 3 and 6, while "zeta" keeps the time 40 of its
    // own entry. The order ignores case ("Beta" before "both") and compares digits as numbers
    // ("file9" before "file10"), which a plain byte sort would not do.
    EXPECT_EQ(ContainerTree::children("", flat),
              (std::vector<Node>{{"Beta", "Beta", true, 0, 8},
                                 {"both", "both", true, 0, 0},
                                 {"docs", "docs", true, 0, 0},
                                 {"zeta", "zeta", true, 0, 40},
                                 {"alpha", "alpha", false, 1, 3},
                                 {"file9", "file9", false, 9, 2},
                                 {"file10", "file10", false, 10, 1}}));
    // A level may be named with slashes at either end; each spelling gives the same children.
    for (const char* level : {"docs", "/docs/", "docs/"})
        EXPECT_EQ(ContainerTree::children(level, flat),
                  (std::vector<Node>{{"readme.txt", "docs/readme.txt", false, 12, 100}}))
            << level;
    EXPECT_TRUE(ContainerTree::children("nothing", flat).empty());
    EXPECT_TRUE(ContainerTree::children("doc", flat).empty()); // components, not text prefixes
    EXPECT_EQ(ContainerTree::trimmedSlashes("//a/b//"), "a/b");
    EXPECT_EQ(ContainerTree::trimmedSlashes("///"), "");
}

TEST(ArchiveBrowsers, ReadableZipAndTarArchivesGiveBrowsers)
{
    // More than one test here registers the browsers, and gtest normally runs them in one process,
    // so registering again has to be harmless.
    ArchiveBrowsers::registerAll();
    test::TempFolder folder;
    const auto zip = folder.path / "docs.zip";
    const auto tar = folder.path / "docs.tar";
    const auto junk = folder.path / "junk.zip";
    test::writeFile(zip, test::zipWith({{"docs/readme.txt", "hello"}}));
    // The flag '5' marks a directory in a tar header, so "top/sub/" is a folder with no data.
    // "top" itself has no header and exists only through the other two paths.
    test::writeFile(tar, test::tarWith({{"top/a.txt", "abc"}, {"top/sub/", "", '5'}}));
    test::writeFile(junk, "not an archive at all");
    test::writeFile(folder.path / "notes.txt", "plain");

    auto zipped = CurrentContainer::open(zip.string());
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->containerURL, zip.string());
    // The zip holds just "docs/readme.txt", so the root shows a folder made up from that path.
    EXPECT_EQ(zipped->children(""), (std::vector<ContainerEntryNode>{{"docs", "docs", true, 0, 0}}));
    ASSERT_EQ(zipped->children("docs").size(), 1u);
    EXPECT_EQ(zipped->children("docs")[0].size, 5u);

    auto tarred = CurrentContainer::open(tar.string());
    ASSERT_TRUE(tarred);
    // The folder comes first although "a.txt" sorts before "sub", and its internalPath has lost
    // the trailing slash of the header.
    const auto level = tarred->children("top");
    ASSERT_EQ(level.size(), 2u);
    EXPECT_EQ(level[0].internalPath, "top/sub");
    EXPECT_TRUE(level[0].isDirectory);
    EXPECT_EQ(level[1].internalPath, "top/a.txt");
    EXPECT_EQ(level[1].size, 3u);

    // A readable file that holds no members still browses; an unreadable one does not, nor does text.
    ASSERT_TRUE(ContainerBrowsers::canBrowse(junk.string()));
    // The bytes are no zip at all, yet opening succeeds with an empty root. Code that opens a
    // container therefore can't take success as proof of a valid archive.
    auto empty = CurrentContainer::open(junk.string());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->children("").empty());
    EXPECT_FALSE(CurrentContainer::open((folder.path / "missing.zip").string()));
    EXPECT_FALSE(ContainerBrowsers::canBrowse((folder.path / "notes.txt").string()));
    EXPECT_FALSE(CurrentContainer::open((folder.path / "notes.txt").string()));

    // The tar type is expected only where the registry declares it, so the test also passes on a
    // system whose type database lacks it. The comparison is exact, with zip first.
    std::vector<std::string> types{std::string(TypeIdentifier::zipArchive)};
    if (TypeRegistry::shared().isDeclared(TypeIdentifier::tarArchive))
        types.emplace_back(TypeIdentifier::tarArchive);
    EXPECT_EQ(ContainerBrowsers::browsableContentTypes(), types);
}

TEST(ArchiveBrowsers, AMemberTakenOutAgainKeepsOnePrivateCopy)
{
    // Created before the preview directory is asked for, and destroyed after the other locals.
    test::ScopedXdg xdg;
    ArchiveBrowsers::registerAll();
    test::TempFolder folder;
    const auto zip = folder.path / "docs.zip";
    test::writeFile(zip, test::zipWith({{"docs/readme.txt", "hello"}, {"../up.txt", "x"}}));
    test::writeFile(folder.path / "notes.txt", "plain");
    const auto previews = *ArchiveTempFiles::previewDirectory();
    // With an error_code the iterator becomes the end iterator on failure instead of throwing, so
    // a directory that doesn't exist yet counts as 0.
    const auto subfolders = [](const std::filesystem::path& base) {
        std::error_code ignored;
        return std::distance(std::filesystem::directory_iterator(base, ignored), std::filesystem::directory_iterator());
    };
    const auto preview = [&] {
        return ContainerBrowsers::extractToTemporaryFolder(zip.string(), "docs/readme.txt",
                                                           ContainerExtractionFolder::preview);
    };

    // The layout is previews/<own subfolder>/readme.txt, hence the two parent_path steps. The
    // subfolder keeps copies apart while the file keeps the member's own name.
    const auto first = preview();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::filesystem::path(*first).filename(), "readme.txt");
    EXPECT_EQ(std::filesystem::path(*first).parent_path().parent_path(), previews);
    // Masking with perms::all drops the set-id and sticky bits, leaving the plain mode, which must
    // be 0700.
    EXPECT_EQ(std::filesystem::status(std::filesystem::path(*first).parent_path()).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // Asking again for an unchanged member of an unchanged archive returns the same path and adds
    // no subfolder.
    for (int again = 0; again < 3; ++again) {
        const auto same = preview();
        ASSERT_TRUE(same);
        EXPECT_EQ(*same, *first);
    }
    EXPECT_EQ(subfolders(previews), 1);

    // A changed archive gives a new copy in place of the old one.
    test::writeFile(zip, test::zipWith({{"docs/readme.txt", "hello again"}, {"../up.txt", "x"}}));
    // The path must differ, since a viewer may still have the old one open, and the count stays at
    // 1 because the old copy's folder went away.
    const auto second = preview();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(test::readFile(*second), "hello again");
    EXPECT_EQ(subfolders(previews), 1);

    // A copy that was changed since is the user's: it stays, and the member comes out afresh.
    test::writeFile(*second, "my notes");
    // Here the count rises to 2: the edited copy keeps its folder, and the fresh copy gets
    // another.
    const auto third = preview();
    ASSERT_TRUE(third);
    EXPECT_NE(*third, *second);
    EXPECT_EQ(test::readFile(*third), "hello again");
    EXPECT_EQ(test::readFile(*second), "my notes");
    EXPECT_EQ(subfolders(previews), 2);

    // A member that escapes keeps only its last name component.
    const auto up = ContainerBrowsers::extractToTemporaryFolder(zip.string(), "../up.txt", ContainerExtractionFolder::open);
    // The open directory is separate from the preview one, so this extraction doesn't alter the
    // preview count checked at the end.
    ASSERT_TRUE(up);
    EXPECT_EQ(std::filesystem::path(*up).parent_path().parent_path(), *ArchiveTempFiles::openDirectory());
    EXPECT_EQ(std::filesystem::path(*up).filename(), "up.txt");

    // Failures leave no folder behind.
    EXPECT_FALSE(ContainerBrowsers::extractToTemporaryFolder(zip.string(), "docs/none.txt",
                                                             ContainerExtractionFolder::preview));
    EXPECT_FALSE(ContainerBrowsers::extractToTemporaryFolder((folder.path / "notes.txt").string(), "a",
                                                             ContainerExtractionFolder::preview));
    // Still the 2 from before: neither the missing member nor the file that isn't an archive added
    // a subfolder.
    EXPECT_EQ(subfolders(previews), 2);
}

TEST(ArchiveBrowsers, AMemberNameBecomesOneWholeFileName)
{
    // Each character takes two bytes, so a cut at an odd offset would split one and leave invalid
    // UTF-8.
    std::string e;
    for (int i = 0; i < 150; ++i)
        e += "\xC3\xA9"; // 300 bytes
    // Long names are shortened from the front, so the extension survives. For the last case 300 +
    // 4 bytes must fit in 255, which leaves 251 for the stem; that would start at offset 49, the
    // second byte of a character, so the cut moves to 50 and the name is 254 bytes long. "a/../"
    // ends in a component that can't name a file and falls back to "member".
    const struct {
        std::string memberPath;
        std::string expected;
    } cases[] = {
        {"docs/readme.txt", "readme.txt"},
        {"docs\\win.txt", "win.txt"},
        {"folder/", "folder"},
        {"a/../", "member"},
        {"tab\there.txt", "tabhere.txt"},
        {std::string(300, 'a') + ".txt", std::string(251, 'a') + ".txt"},
        {e + ".txt", e.substr(50) + ".txt"}, // 255 bytes would begin inside a character
    };
    // Besides the exact name, each case must keep two rules: at most 255 bytes, the usual limit
    // for one file name on Linux, and valid UTF-8.
    for (const auto& c : cases) {
        const std::string name = ArchiveTempFiles::safeMemberFileName(c.memberPath);
        EXPECT_EQ(name, c.expected) << c.memberPath;
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(isUTF8(name)) << c.memberPath;
    }
}

} // namespace
} // namespace tarnivo

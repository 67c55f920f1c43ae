/*
 * Checks the commands that keep or drop items by the folders around them, and the favourites that
 * give folders short names. Most cases are plain strings run through verdict, with nothing needed
 * on disk. Links and search locations depend on real folders, so that test builds a temporary
 * tree. Favourites and query contexts use a DefaultsStore made in the test.
 */
#include "platform/fs/FSUtilities.h"
#include "query/ExcludeFolderCommand.h"
#include "query/FavoriteFolders.h"
#include "query/InsideCommand.h"
#include "query/SearchQuery.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using testing::verdict;
constexpr auto accept = CommandApplyResult::accept;
constexpr auto exclude = CommandApplyResult::exclude;

TEST(InsideCommand, PathsAndWords)
{
    struct Case {
        std::string folder, item;
        CommandApplyResult expected;
    };
    // A leading slash makes the text a path, and other text is a word looked for in the containing
    // folders. Paths are compared without regard to letter case, after dots and a trailing slash
    // are evened out. The base ends in a slash, so /users/x/docs/ is no prefix of
    // /users/x/docs2/c.txt.
    const std::vector<Case> cases = {
        {"/Users/x/Docs", "/Users/x/Docs", accept}, // the folder itself
        {"/Users/x/Docs", "/users/x/docs/a/b.txt", accept},
        {"/Users/x/Docs", "/Users/x/Docs2/c.txt", exclude},
        {"/Users/x/Docs/", "/Users/x/Docs/a", accept},
        {"/Users/x/./Docs/../Docs", "/Users/x/Docs/a", accept},
        {"/", "/anything/at/all", accept},
        {"doc", "/Users/x/My Documents/old/f.txt", accept},
        {"doc", "/Users/x/Docs/f.txt", accept},
        {"doc", "/Users/x/Documents", exclude}, // only the containing folders count
        {"x/My", "/Users/x/My Documents/f.txt", accept}, // a piece with slashes is a word too
        {"Ü", "/home/ü/f", accept},
    };
    for (const auto& c : cases) {
        InsideCommand command(c.folder);
        EXPECT_EQ(command.isAbsolutePath(), c.folder.front() == '/') << c.folder;
        EXPECT_EQ(verdict(command, c.item), c.expected) << c.folder << " " << c.item;
    }
    InsideCommand word("doc");
    // A word names no place to start from, so there is no scope path and the base stays empty.
    EXPECT_EQ(word.absoluteScopePath(), std::nullopt);
    EXPECT_EQ(word.normalisedAbsoluteBase(), "");
    EXPECT_EQ(InsideCommand("/A/B").normalisedAbsoluteBase(), "/a/b/");
}

TEST(InsideCommand, SymlinksTildeAndLocation)
{
    testing::TempTree tree;
    const std::string real = tree.folder("real");
    const std::string link = tree.symlink("link", real);
    InsideCommand throughLink(link);
    // The command's own folder is resolved through the link, so results have to be reported under
    // the real path to match, as the next two checks show.
    EXPECT_EQ(throughLink.absoluteScopePath(), real);
    EXPECT_EQ(verdict(throughLink, real + "/f.txt"), accept);
    EXPECT_EQ(verdict(throughLink, link + "/f.txt"), exclude); // items are not resolved

    // Skipped where no home directory can be found.
    if (auto home = FSUtilities::userHomeDirectory()) {
        InsideCommand documents("~/Documents");
        std::error_code ignored;
        // weakly_canonical also works when Documents does not exist, and resolves links in the
        // part that does. The text form keeps the tilde as typed.
        EXPECT_EQ(documents.absoluteScopePath(), std::filesystem::weakly_canonical(*home + "/Documents", ignored).string());
        EXPECT_EQ(documents.commandToString(), "inside ~/Documents");
    }

    // The first path naming a folder becomes the location; a missing one still filters.
    DefaultsStore defaults{""};
    const QueryParseContext context{&defaults, {}};
    const SearchQuery query("notes : inside " + real, std::nullopt, false, context);
    ASSERT_TRUE(query.whereLocation());
    // Becoming the location does not use the command up; it still stands in the parsed query.
    ASSERT_EQ(query.parsed().commandsFoundInQuery().size(), 1u);
    EXPECT_EQ(query.whereLocation()->locationURLs(), std::vector<std::string>{real});
    EXPECT_EQ(query.whereLocation()->locationName(), "real");
    const SearchQuery missing("notes : inside " + tree.path("missing"), std::nullopt, false, context);
    EXPECT_FALSE(missing.whereLocation());
    EXPECT_EQ(missing.parsed().commandsFoundInQuery().size(), 1u);

    EXPECT_TRUE(InsideCommand("Docs").isReplaceableWith(InsideCommand("Docs")));
    // Replacement counts letter case, although matching does not.
    EXPECT_FALSE(InsideCommand("Docs").isReplaceableWith(InsideCommand("docs")));
}

TEST(ExcludeFolderCommand, PiecesFoldersAndFavourites)
{
    DefaultsStore store{""};
    // One folder is stored without a trailing slash and one with it; both have to work.
    store.set(FavoriteFolders::defaultsKey, DefaultsValue{{"downloads", "/Users/x/Downloads"}, {"work", "/w/"}});
    struct Case {
        std::string text, item;
        CommandApplyResult expected;
    };
    // Text after a dash is looked up among the favourites and replaced by the folder found.
    // Without a match the whole text stays a plain piece, dash included: -Work finds no favourite
    // and so excludes /a/-work/f. Pieces are sought in the containing folders only, which is why
    // the item /p/node_modules itself stays.
    const std::vector<Case> cases = {
        {"-downloads", "/Users/x/Downloads/a.zip", exclude},
        {"-downloads", "/Users/x/Downloads/sub/b.txt", exclude},
        {"-downloads", "/Users/x/Downloads", accept},       // the folder itself stays
        {"-downloads", "/Users/x/Downloads2/c.txt", accept}, // a folder path ends at a whole component
        {"/Users/x/Downloads", "/users/x/downloads/a", exclude},
        {"-work", "/w/f", exclude},
        {"-Downloads", "/Users/x/Downloads/a.zip", accept}, // the lookup counts letter case
        {"-Work", "/a/-work/f", exclude},
        {"node_modules", "/p/node_modules/x/index.js", exclude},
        {"node_modules", "/p/node_modules", accept},
        {"/build/", "/p/build/out.o", exclude},
        {"/build/", "/p/buildtools/x", accept},
        {"Cache", "/Users/x/Library/Caches/f", exclude},
        {"build", "/p/buildtools/x", exclude}, // a piece without a leading "/" is a plain substring
    };
    for (const auto& c : cases) {
        ExcludeFolderCommand command(c.text, store);
        EXPECT_EQ(verdict(command, c.item), c.expected) << c.text << " " << c.item;
    }
    ExcludeFolderCommand favourite("-downloads", store);
    EXPECT_EQ(favourite.insidePath, "/Users/x/Downloads");
    // The text form writes out the folder instead of the favourite's name, so it does not depend
    // on the favourites when read again.
    EXPECT_EQ(favourite.commandToString(), "excluding folder \"/Users/x/Downloads\"");
    EXPECT_EQ(ExcludeFolderCommand("-Downloads", store).insidePath, "-Downloads");
    // A favourite and the same folder typed as a path count as the same command.
    EXPECT_TRUE(favourite.isReplaceableWith(ExcludeFolderCommand("/Users/x/Downloads", store)));
}

TEST(FavoriteFolders, ReadsTheEntriesOfADictionaryWhoseFolderIsText)
{
    DefaultsStore store{""};
    // A key that was never set gives an empty map.
    EXPECT_TRUE(FavoriteFolders(store).keyFolderPairs.empty());
    // One bad entry costs only itself: the next save keeps the others.
    store.set(FavoriteFolders::defaultsKey, DefaultsValue{{"a", "/a/"}, {"b", 3}});
    // The entry b is dropped because its folder is a number, and a is still read.
    EXPECT_EQ(FavoriteFolders(store).keyFolderPairs, (std::map<std::string, std::string>{{"a", "/a/"}}));
    // An array in place of a dictionary also reads as no favourites.
    store.set(FavoriteFolders::defaultsKey, DefaultsValue::array({"/a"}));
    EXPECT_TRUE(FavoriteFolders(store).keyFolderPairs.empty());
    store.set(FavoriteFolders::defaultsKey, DefaultsValue{{"desktop", "/h/Desktop/"}});
    EXPECT_EQ(FavoriteFolders(store).keyFolderPairs, (std::map<std::string, std::string>{{"desktop", "/h/Desktop/"}}));
}

} // namespace
} // namespace tarnivo

/*
 * Checks the commands that judge an item by its kind, its locked flag or a pattern on its name,
 * and the one that asks for invisible items. Commands are built directly or by their factories and
 * run through verdict on paths that mostly need not exist. The locked command takes its flag
 * reader as an argument, so a test can decide the answer. The last test reads its result from the
 * parsed query, because that command changes what the query wants and not a verdict.
 */
#include "query/FileOrFolderCommand.h"
#include "query/LockedCommand.h"
#include "query/RegexCommand.h"
#include "query/ShowInvisibleItems.h"
#include "tests/platform_fs/TempTree.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using testing::verdict;
constexpr auto accept = CommandApplyResult::accept;
constexpr auto exclude = CommandApplyResult::exclude;
constexpr auto skip = CommandApplyResult::skip;

TEST(FileOrFolderCommand, Verdicts)
{
    FileOrFolderCommandFactry factory;
    auto files = factory.create("isFile", {}, {});
    auto folders = factory.create("isFolder", {}, {});
    ASSERT_TRUE(files && folders);
    // A name the factory does not know gives null.
    EXPECT_EQ(factory.create("isOther", {}, {}), nullptr);
    struct Case {
        std::string path;
        bool isDirectory;
        CommandApplyResult file, folder;
    };
    const std::vector<Case> cases = {
        {"/p/report.txt", false, accept, exclude},
        {"/p/Documents", true, exclude, accept},
        {"/p/Safari.app", true, exclude, exclude}, // an application is neither
        {"/p/Tools.App", true, exclude, accept},   // the suffix test counts letter case
        {"/p/Plugin.bundle", true, exclude, accept},
        {"/p/notes.app", false, accept, exclude}, // a file ending in .app is a file
    };
    // Both commands run on each row because their verdicts are not simply opposite: Safari.app is
    // excluded by both.
    for (const auto& c : cases) {
        EXPECT_EQ(verdict(*files, c.path, c.isDirectory), c.file) << c.path;
        EXPECT_EQ(verdict(*folders, c.path, c.isDirectory), c.folder) << c.path;
    }
    EXPECT_EQ(files->commandToString(), "is file");
    EXPECT_EQ(folders->commandToString(), "is folder");
    EXPECT_EQ(files->commandExample(), "is **folder**");
    // The two forms may replace each other, unlike the locked and regex commands, where the
    // opposite sense is refused.
    EXPECT_TRUE(files->isReplaceableWith(*folders));
    EXPECT_EQ(files->copy()->commandToString(), "is file");
}

TEST(LockedCommand, VerdictsThroughTheFlagReader)
{
    // Gives each of the three possible answers by path, so no file with the flag set is needed.
    const ImmutableFlagReader reader = [](const std::string& path) -> std::optional<bool> {
        if (path == "/locked")
            return true;
        if (path == "/open")
            return false;
        return std::nullopt; // unreadable or gone
    };
    struct Case {
        std::string path;
        CommandApplyResult locked, notLocked;
    };
    // No answer counts as not locked: /gone is excluded by locked and accepted by not locked, just
    // like /open.
    for (const Case& c : std::vector<Case>{{"/locked", accept, exclude}, {"/open", exclude, accept}, {"/gone", exclude, accept}}) {
        LockedCommand locked(false, reader), notLocked(true, reader);
        EXPECT_EQ(verdict(locked, c.path), c.locked) << c.path;
        EXPECT_EQ(verdict(*notLocked.copy(), c.path), c.notLocked) << c.path; // copies keep the reader
    }
    LockedCommandFactory factory;
    EXPECT_EQ(factory.create("locked", {}, {})->commandToString(), "locked");
    EXPECT_EQ(factory.create("lockedExcluding", {}, {})->commandToString(), "not locked");
    EXPECT_EQ(LockedCommand(true).commandExample(), "**not locked**");
    EXPECT_TRUE(LockedCommand(true).isReplaceableWith(LockedCommand(true)));
    EXPECT_FALSE(LockedCommand(true).isReplaceableWith(LockedCommand(false)));

    // The real reader: an ordinary file is not locked (or its flags cannot be read), other items never read.
    testing::TempTree tree;
    EXPECT_NE(isUserImmutable(tree.file("plain.txt")), std::optional<bool>(true));
    // Opening a pipe for reading can block until something opens it for writing, so the reader has
    // to give no answer here without waiting.
    EXPECT_EQ(isUserImmutable(tree.fifo("pipe")), std::nullopt);
    EXPECT_EQ(isUserImmutable(tree.path("missing")), std::nullopt);
}

TEST(RegexCommand, NamesOnlyUnanchoredCaseInsensitive)
{
    struct Case {
        std::string pattern;
        bool not_;
        std::string path;
        CommandApplyResult expected;
    };
    // The pattern may match anywhere in the name, as jpe?g does in holiday.jpeg.bak, and letter
    // case is ignored in both pattern and name. A pattern that does not compile yields skip with
    // and without not; otherwise negating a broken pattern would accept each item.
    const std::vector<Case> cases = {
        {"^img_\\d+", false, "/p/IMG_0042.JPG", accept},
        {"^img_\\d+", false, "/p/Photo_0042.jpg", exclude},
        {"^IMG_\\d+", false, "/p/IMG_0042.JPG", accept},
        {"jpe?g", false, "/p/holiday.jpeg.bak", accept},
        {"report", false, "/x/report/a.txt", exclude}, // folders are never seen
        {"\\.tmp$", true, "/p/a.tmp", exclude},
        {"\\.tmp$", true, "/p/a.txt", accept},
        {"\\bdon\\b", false, "/p/don't.txt", exclude}, // Unicode word boundaries keep "don't" whole
        {"\\bdon\\b", false, "/p/don-1.txt", accept},
        {"(", false, "/p/a.txt", skip},
        {"(", true, "/p/a.txt", skip},
    };
    for (const auto& c : cases) {
        RegexCommand command(c.pattern, c.not_);
        EXPECT_EQ(verdict(command, c.path), c.expected) << command.commandToString() << " " << c.path;
    }
    RegexCommand edited("(", false);
    // Setting a new pattern has to replace the failed one, so a command that skipped items starts
    // judging them.
    edited.setRegex("a+");
    EXPECT_EQ(verdict(edited, "/p/aa"), accept);

    RegexCommand inverted("x", true);
    EXPECT_EQ(inverted.commandToString(), "regex x not");
    EXPECT_EQ(inverted.commandExample(), "regex **x** not");
    EXPECT_FALSE(inverted.isReplaceableWith(RegexCommand("x", false)));
    // The patterns are compared as typed, so x and X differ here even though they match the same
    // names.
    EXPECT_FALSE(inverted.isReplaceableWith(RegexCommand("X", true)));

    RegexCommandFactory factory;
    // The factory expects a word as SentenceWords produces it, not a bare string.
    const auto token = SentenceWords("^A").front();
    EXPECT_EQ(factory.create("regex", {token}, {})->commandToString(), "regex ^A");
    EXPECT_EQ(factory.create("regexNot", {token}, {})->commandToString(), "regex ^A not");
    // Negation can come from the name regexNot or from a not entry beside the plain name; both
    // give the same command.
    EXPECT_EQ(factory.create("regex", {token}, {{"not", "1"}})->commandToString(), "regex ^A not");
    EXPECT_EQ(factory.create("regex", {}, {}), nullptr);
}

TEST(RegexCommand, APatternThatDoesNotCompileMakesNoCommandInText)
{
    // A command built directly with this pattern exists and skips items, but in typed text the
    // pattern yields no command at all.
    EXPECT_TRUE(testing::recogniseCommands("x : regex (").commands.empty());
    EXPECT_EQ(testing::recogniseCommands("x : regex ^a").commands.size(), 1u);
}

TEST(ShowInvisibleItems, OnlyAFilterWithItsRole)
{
    DefaultsStore defaults{""};
    const QueryParseContext context{&defaults, {}};
    QueryContainer alone(": show invisible items", context);
    ASSERT_EQ(alone.commandsFoundInQuery().size(), 1u);
    EXPECT_TRUE(alone.wantsInvisibleItems());
    // The command brings no search word, so a query made of it alone does not count as word based.
    EXPECT_FALSE(alone.isWordBasedSearch());
    QueryContainer withWord("notes : show invisible items", context);
    EXPECT_TRUE(withWord.wantsInvisibleItems());
    EXPECT_FALSE(QueryContainer("notes", context).wantsInvisibleItems());

    ShowInvisibleItems command;
    // The command itself accepts the hidden file; its effect is the wantsInvisibleItems flag on
    // the query.
    EXPECT_EQ(verdict(command, "/p/.hidden"), accept);
    EXPECT_FALSE(command.commandSupportsBooleanCombination());
}

} // namespace
} // namespace tarnivo

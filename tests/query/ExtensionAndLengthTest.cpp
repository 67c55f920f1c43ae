/*
 * Checks the commands that filter by file extension and by the length of a name or path. Tables
 * run single paths through verdict, and other tests turn command text into commands with
 * recogniseCommands or a whole QueryContainer and compare the result with the objects built by
 * hand. The text a command prints has to be readable again as the same command, so wording,
 * factories and verdicts are tied together here.
 */
#include "query/ExtensionCommand.h"
#include "query/LengthCommand.h"

#include "protocol/SearchResult.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using testing::verdict;

constexpr auto accept = CommandApplyResult::accept;
constexpr auto exclude = CommandApplyResult::exclude;

TEST(ExtensionCommand, Verdicts)
{
    struct Case {
        std::string typed;
        bool not_;
        std::string path;
        bool isDirectory;
        CommandApplyResult expected;
    };
    // The name /p/jpg has no dot and so no extension. Folders are judged by name like files: the
    // folder photos.pdf passes .pdf, and a folder without an extension passes not .pdf.
    const std::vector<Case> cases = {
        {".jpg", false, "/p/a.jpg", false, accept},
        {".JPG", false, "/p/B.JPG", false, accept},
        {".jpg", false, "/p/a.jpg.zip", false, exclude},
        {".jpg", false, "/p/jpg", false, exclude},
        {".zip", false, "/p/a.jpg.zip", false, accept},
        {".tar.gz", false, "/p/a.tar.gz", false, exclude},
        {".pdf", false, "/p/photos.pdf", true, accept},
        {".pdf", true, "/p/a.pdf", false, exclude},
        {".pdf", true, "/p/a.txt", false, accept},
        {".pdf", true, "/p/folder", true, accept},
    };
    for (const auto& c : cases) {
        ExtensionCommand command(c.typed, c.not_);
        EXPECT_EQ(verdict(command, c.path, c.isDirectory), c.expected) << command.commandToString() << " " << c.path;
    }
}

TEST(ExtensionCommand, WordsTextAndReplacement)
{
    ExtensionCommand including(".JPG", false);
    ExtensionCommand excluding("pdf", true);
    // The extension is kept lower-cased and without its dot, so .JPG is stored as jpg. The text
    // form puts the dot back, which is why pdf, typed without one, prints as not .pdf.
    EXPECT_EQ(including.wantedFileNameExtension, "jpg");
    // A wanted extension doubles as a search word. A negated one must not, or the search would
    // look for the very names it has to leave out.
    EXPECT_EQ(including.commandImpExtraSearchStrings(), std::vector<std::string>{"jpg"});
    EXPECT_TRUE(excluding.commandImpExtraSearchStrings().empty());
    EXPECT_EQ(excluding.commandExtraHighlightStrings(), std::vector<std::string>{".pdf"});
    EXPECT_EQ(including.commandExample(), ".**jpg**");
    EXPECT_EQ(excluding.commandExample(), "not .**pdf**");
    EXPECT_EQ(including.commandRole(), CommandRole::extension);

    // Another extension may take this command's place, but a command of the opposite sense may
    // not.
    EXPECT_TRUE(including.isReplaceableWith(ExtensionCommand("png", false)));
    EXPECT_FALSE(including.isReplaceableWith(excluding));

    for (const Command* command : {static_cast<const Command*>(&including), static_cast<const Command*>(&excluding)}) {
        const auto made = testing::recogniseCommands(": " + command->commandToString()).commands;
        // Stops the test here when nothing was recognised, since front() on an empty vector is
        // undefined.
        ASSERT_EQ(made.size(), 1u) << command->commandToString();
        EXPECT_EQ(made.front()->commandToString(), command->commandToString());
    }
    EXPECT_EQ(including.commandToString(), ".jpg");
    EXPECT_EQ(excluding.commandToString(), "not .pdf");
}

TEST(ExtensionCommand, ParsedQueryOrdersItFirstAndSearchesItsWord)
{
    testing::QueryFixture fixture;
    QueryParseContext context = fixture.context();
    context.makeCommands = nullptr;
    const QueryContainer query("code : smaller than 1mb AND .swift", context);
    ASSERT_EQ(query.commandsFoundInQuery().size(), 2u);
    // The extension was typed second, after the size command, yet it comes out first.
    EXPECT_EQ(query.commandsFoundInQuery().front()->commandToString(), ".swift");
    // The word code comes from the text before the colon and swift from the extension; the size
    // command adds no word.
    EXPECT_EQ(query.searchWords(), (std::vector<std::string>{"code", "swift"}));

    const QueryContainer excluding("code : not .swift", context);
    EXPECT_EQ(excluding.searchWords(), std::vector<std::string>{"code"});
}

TEST(LengthCommands, Verdicts)
{
    using Name = NameLengthCommand::Choice;
    using Path = PathLengthCommand::Choice;
    struct Case {
        // Held by base pointer so that one table can mix name and path commands.
        std::shared_ptr<Command> command;
        std::string path;
        CommandApplyResult expected;
    };
    // Both limits are strict: notes.md has 8 characters and fails max 8, while note.md with 7
    // passes, and abc fails min 3. A trailing slash is not counted, so /Users/a/Projects/ has a
    // name of 8 and /a/ a path of 2, under max 3. Paths count characters too: /a/ plus an accented
    // e is 4 characters but 6 bytes, and passes max 5.
    const std::vector<Case> cases = {
        {std::make_shared<NameLengthCommand>(8, Name::max), "/x/notes.md", exclude},
        {std::make_shared<NameLengthCommand>(8, Name::max), "/x/note.md", accept},
        {std::make_shared<NameLengthCommand>(3, Name::min), "/x/abcd", accept},
        {std::make_shared<NameLengthCommand>(3, Name::min), "/x/abc", exclude},
        {std::make_shared<NameLengthCommand>(8, Name::min), "/Users/a/Projects/", exclude},
        {std::make_shared<NameLengthCommand>(7, Name::min), "/Users/a/Projects/", accept},
        // A letter with a combining accent is one character.
        {std::make_shared<NameLengthCommand>(2, Name::max), "/x/e\u0301", accept},
        {std::make_shared<NameLengthCommand>(1, Name::min), "/", exclude},
        {std::make_shared<NameLengthCommand>(2, Name::max), "/", accept},
        {std::make_shared<NameLengthCommand>(0, Name::max), "/x/a", exclude},
        {std::make_shared<NameLengthCommand>(0, Name::min), "/x/a", accept},
        {std::make_shared<NameLengthCommand>(5000, Name::max), "/x/a", accept},
        {std::make_shared<PathLengthCommand>(12, Path::max), "/Users/a/bc", accept},
        {std::make_shared<PathLengthCommand>(12, Path::max), "/Users/a/b.c", exclude},
        {std::make_shared<PathLengthCommand>(1, Path::min), "/", exclude},
        {std::make_shared<PathLengthCommand>(1, Path::min), "/a", accept},
        {std::make_shared<PathLengthCommand>(3, Path::max), "/a/", accept},
        {std::make_shared<PathLengthCommand>(5, Path::max), "/a/e\u0301", accept},
        {std::make_shared<PathLengthCommand>(-1, Path::min), "/", accept},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verdict(*c.command, c.path), c.expected) << c.command->commandToString() << " " << c.path;
}

TEST(LengthCommands, FactoriesTextsAndReplacement)
{
    struct Case {
        std::string text;
        std::string example;
    };
    for (const auto& c : std::vector<Case>{{"max name length 20", "max name length **20**"},
                                           {"min name length 5", "min name length **5**"},
                                           {"max path length 100", "max path length **100**"},
                                           {"min path length 10", "min path length **10**"}}) {
        const auto made = testing::recogniseCommands(": " + c.text).commands;
        ASSERT_EQ(made.size(), 1u) << c.text;
        EXPECT_EQ(made.front()->commandToString(), c.text);
        EXPECT_EQ(made.front()->commandExample(), c.example);
        EXPECT_EQ(made.front()->copy()->commandToString(), c.text);
        // A copy keeps the text but gets an id of its own.
        EXPECT_NE(made.front()->copy()->id(), made.front()->id());
    }
    NameLengthCommandFactory names;
    // The factory answers null when the number arrives as a string, when it is absent, and when
    // the name belongs to the path commands. The last call passes a proper std::int64_t, so the
    // name alone can be the reason for the refusal.
    EXPECT_EQ(names.create("nameMaxLength", {std::string("20")}, {}), nullptr);
    EXPECT_EQ(names.create("nameMaxLength", {}, {}), nullptr);
    EXPECT_EQ(names.create("pathMaxLength", {std::int64_t{3}}, {}), nullptr);

    const NameLengthCommand max(20, NameLengthCommand::Choice::max);
    // The limit itself plays no part in replacement: 20 may give way to 3. Both refusals below use
    // 20 on each side, so they come from the differing choice and the differing command type.
    EXPECT_TRUE(max.isReplaceableWith(NameLengthCommand(3, NameLengthCommand::Choice::max)));
    EXPECT_FALSE(max.isReplaceableWith(NameLengthCommand(20, NameLengthCommand::Choice::min)));
    EXPECT_FALSE(max.isReplaceableWith(PathLengthCommand(20, PathLengthCommand::Choice::max)));
}

} // namespace
} // namespace tarnivo

/*
 * Checks that commandToString() and the parser undo each other for commands built in code. Each
 * text is placed after "word : ", read by testing::recogniseCommands() and compared with the
 * command it came from. The first test covers many commands, the second values with backslashes,
 * and the last pins the exact text and where quotes appear.
 */
#include "query/ExcludeFolderCommand.h"
#include "query/FileOrFolderCommand.h"
#include "query/ImageVisionCommand.h"
#include "query/InsideCommand.h"
#include "query/LabelCommand.h"
#include "query/LockedCommand.h"
#include "query/MailSearchCommand.h"
#include "query/RegexCommand.h"
#include "query/ShowInvisibleItems.h"
#include "query/UTICommand.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnivo {
namespace {

// Every command's text form, read by the real templates and factories, gives back an equal command.
TEST(CommandTextForms, ParseBackToAnEqualCommand)
{
    // Handed to the ExcludeFolderCommand objects, and declared before the list so that it outlives
    // them.
    DefaultsStore store{""};
    // The values are ones that strain the text form: spaces, quotes, expression signs, and words
    // that are themselves a command. Without escaping, the quote after "cat" would end the phrase
    // early and "inside /etc" would be read as a second command.
    const std::vector<std::shared_ptr<Command>> commands = {
        std::make_shared<LabelCommand>("red", false),
        std::make_shared<LabelCommand>("red", true),
        std::make_shared<LabelCommand>("my tag", false),
        std::make_shared<LabelCommand>("say \"hi\"", true),
        std::make_shared<UTICommand>("image"),
        std::make_shared<UTICommand>("public.data"),
        FileOrFolderCommandFactry().create("isFile", {}, {}),
        FileOrFolderCommandFactry().create("isFolder", {}, {}),
        std::make_shared<InsideCommand>("~/Documents"),
        std::make_shared<InsideCommand>("/tmp/My Folder"),
        std::make_shared<InsideCommand>("/tmp/say \"x\""),
        std::make_shared<InsideCommand>("docs"),
        std::make_shared<ExcludeFolderCommand>("node_modules", store),
        std::make_shared<ExcludeFolderCommand>("/p/a \"b\" c", store),
        std::make_shared<LockedCommand>(false),
        std::make_shared<LockedCommand>(true),
        std::make_shared<ShowInvisibleItems>(),
        std::make_shared<RegexCommand>("^img_\\d+", false),
        std::make_shared<RegexCommand>("jpe?g", true),
        std::make_shared<RegexCommand>("a b", false),
        std::make_shared<RegexCommand>("say \"x\"", true),
        std::make_shared<RegexCommand>("a.*b", false),
        std::make_shared<RegexCommand>("(a|b):c", false),
        std::make_shared<MailSearchCommand>("invoice march"),
        std::make_shared<MailSearchCommand>("say \"hi\" inside /etc"),
        std::make_shared<ImageVisionCommand>(false, "cat", false),
        std::make_shared<ImageVisionCommand>(true, "beach,palm tree", false),
        std::make_shared<ImageVisionCommand>(false, "cat\" inside /etc \"", false),
    };
    for (const auto& command : commands) {
        const std::string text = command->commandToString();
        const auto read = testing::recogniseCommands("word : " + text).commands;
        // Exactly one command must come back. This stops the test otherwise, since front() needs
        // an element and a second command would mean that part of a value was read as query text.
        ASSERT_EQ(read.size(), 1u) << text;
        EXPECT_EQ(read.front()->commandToString(), text);
        // Asked in both directions, because each command answers with its own override and the
        // answers need not agree.
        EXPECT_TRUE(read.front()->isReplaceableWith(*command)) << text;
        EXPECT_TRUE(command->isReplaceableWith(*read.front())) << text;
    }
}

// A user's value with backslashes (at its end, before a quote, doubled) reads back as it was.
TEST(CommandTextForms, ValuesWithBackslashesReadBack)
{
    DefaultsStore store{""};
    // Builds each command from free text alone. The third maker refers to the store, which
    // therefore has to live until the loop below is done.
    const std::vector<std::function<std::shared_ptr<Command>(const std::string&)>> makers = {
        [](const std::string& v) { return std::make_shared<LabelCommand>(v, false); },
        [](const std::string& v) { return std::make_shared<InsideCommand>(v); },
        [&](const std::string& v) { return std::make_shared<ExcludeFolderCommand>(v, store); },
        [](const std::string& v) { return std::make_shared<MailSearchCommand>(v); },
        [](const std::string& v) { return std::make_shared<ImageVisionCommand>(true, v, false); },
    };
    // A failed ASSERT_EQ leaves just this lambda, so the remaining values and commands are still
    // tried.
    const auto readsBack = [](const Command& command) {
        const std::string text = command.commandToString();
        const auto read = testing::recogniseCommands("word : " + text).commands;
        ASSERT_EQ(read.size(), 1u) << text;
        EXPECT_EQ(read.front()->commandToString(), text);
    };
    // A backslash at the end is the hard case: written singly before the closing quote it would
    // escape that quote, and the phrase would not end.
    for (const std::string value : {"two words\\", "tail\\", "say \\\"x\\\" \\", "a\\\\b c\\d", "\\"})
        for (const auto& make : makers)
            readsBack(*make(value));
    // A pattern is a valid expression: one that ends in a lone backslash is none.
    for (const std::string pattern : {R"(\d+ \\)", R"(end\\)", R"(say \"x\")"})
        readsBack(RegexCommand(pattern, false));
    // The value has one backslash at its end and the text has two, followed by the closing quote.
    EXPECT_EQ(LabelCommand("two words\\", false).commandToString(), "tag \"two words\\\\\"");
}

TEST(CommandTextForms, UserTextIsQuotedOnlyWhenItWouldNotReadBack)
{
    EXPECT_EQ(LabelCommand("red", false).commandToString(), "tag red");
    EXPECT_EQ(LabelCommand("red", true).commandToString(), "not tag red");
    // The space calls for the quotes; "red" above stands bare.
    EXPECT_EQ(LabelCommand("my tag", false).commandToString(), "tag \"my tag\"");
    EXPECT_EQ(InsideCommand("/a/say \"x\"").commandToString(), "inside \"/a/say \\\"x\\\"\"");
    // "not" follows the pattern here, while for a tag it comes first.
    EXPECT_EQ(RegexCommand("^img_\\d+", true).commandToString(), "regex ^img_\\d+ not");
    // Even a pattern without a space can need quotes.
    EXPECT_EQ(RegexCommand("a.*b", false).commandToString(), "regex \"a.*b\"");
    DefaultsStore store{""};
    // The folder name is quoted although it is a single plain word, unlike a tag.
    EXPECT_EQ(ExcludeFolderCommand("build", store).commandToString(), "excluding folder \"build\"");
}

} // namespace
} // namespace tarnivo

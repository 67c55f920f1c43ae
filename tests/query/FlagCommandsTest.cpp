/*
 * Checks the commands that are switched on by their words alone, and the command that leaves out
 * names containing given words. Each flag command is made twice, directly from its factory and
 * through the registry, and both must print the same text. The directly made ones are collected in
 * order, and the later checks refer to them by index.
 */
#include "query/CaseSensitive.h"
#include "query/ExactNameCommand.h"
#include "query/LanguageParse.h"
#include "query/MaxDepth.h"
#include "query/NotIncludingWords.h"
#include "query/ShowAllFiles.h"
#include "query/WholeWords.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

TEST(FlagCommands, AnatomyOfTheFlagCommands)
{
    const std::vector<std::pair<std::shared_ptr<const CommandFactory>, std::string>> factories = {
        {std::make_shared<CaseSensitiveFactory>(), "case sensitive"},
        {std::make_shared<ExactNameCommandFactory>(), "exact"},
        {std::make_shared<ShowAllFilesFactory>(), "show all files"},
        {std::make_shared<WholeWordsFactory>(), "whole words"},
    };
    std::vector<std::shared_ptr<Command>> made;
    for (const auto& [factory, text] : factories) {
        // The part and the named value are passed on purpose: a flag command is made regardless of
        // them and reports no consumed parts.
        auto cmd = factory->create(factory->commandNames().front(), {std::string("ignored")}, {{"k", "v"}});
        ASSERT_TRUE(cmd) << text;
        EXPECT_EQ(cmd->commandToString(), text);
        EXPECT_EQ(cmd->commandExample(), text);
        EXPECT_TRUE(cmd->commandConsumedParts().empty());
        auto copy = cmd->copy();
        EXPECT_NE(copy->id(), cmd->id());
        EXPECT_TRUE(cmd->isReplaceableWith(*copy));
        made.push_back(cmd);
        // The registry hands out the real factory under its name.
        auto registered = LanguageParse::findFactory(factory->commandNames().front());
        ASSERT_TRUE(registered);
        auto fromRegistry = registered->create(factory->commandNames().front(), {}, {});
        ASSERT_TRUE(fromRegistry) << text;
        EXPECT_EQ(fromRegistry->commandToString(), text);
    }
    // Tries all 16 pairs, so each flag command can be replaced by its own kind and by none of the
    // other three.
    for (std::size_t i = 0; i < made.size(); ++i)
        for (std::size_t j = 0; j < made.size(); ++j)
            EXPECT_EQ(made[i]->isReplaceableWith(*made[j]), i == j);
    // The indices follow the factories table: 0 is case sensitive, 1 exact and 2 show all files.
    EXPECT_TRUE(made[0]->commandIsOnlyAFilter());
    EXPECT_FALSE(made[1]->commandIsOnlyAFilter());
    EXPECT_FALSE(made[2]->commandIsOnlyAFilter());
    EXPECT_FALSE(made[2]->helpFileName());
    EXPECT_TRUE(LanguageParse::findFactory("maxDepth")->create("maxDepth", {std::int64_t{2}}, {}));
}

TEST(NotIncludingWords, WordsAndTextForm)
{
    NotIncludingWords cmd({"-Dog", "cat"});
    // Words are lower-cased and lose one leading dash, which the text form adds again. So -Dog and
    // cat print as -dog -cat, and --x keeps its second dash as part of the word.
    EXPECT_EQ(cmd.commandToString(), "-dog -cat");
    EXPECT_EQ(NotIncludingWords({"--x"}).commandToString(), "--x");
    EXPECT_EQ(NotIncludingWords({}).commandToString(), "");

    NotIncludingWords dog({"dog"});
    // The word is found anywhere in the name, so dog also rules out Hotdog.txt.
    EXPECT_EQ(dog.checkName("Hotdog.txt"), CommandApplyResult::exclude);
    EXPECT_EQ(dog.checkName("cat.txt"), CommandApplyResult::accept);
    EXPECT_EQ(NotIncludingWords({}).checkName("anything"), CommandApplyResult::accept);
    // A lone "-" names no word and excludes nothing.
    EXPECT_EQ(NotIncludingWords({"-"}).checkName("anything"), CommandApplyResult::accept);

    // Replacement does not compare the words: dog alone may give way to dog and cat.
    EXPECT_TRUE(dog.isReplaceableWith(cmd));
    auto copy = std::dynamic_pointer_cast<NotIncludingWords>(cmd.copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->rawWords(), cmd.rawWords());
    EXPECT_NE(copy->id(), cmd.id());
    EXPECT_TRUE(cmd.commandIsOnlyAFilter());
}

} // namespace
} // namespace tarnivo

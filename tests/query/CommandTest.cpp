/*
 * Checks the behaviour a command inherits from CommandBase, the identity of command objects, and
 * the first use of the shared parsing tables from several threads. PlainCommand overrides just the
 * required methods, so the first two tests see the inherited defaults; the last one parses real
 * commands through LanguageParse.
 */
#include "query/Command.h"
#include "query/LanguageParse.h"
#include "query/QuerySearchArguments.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnivo {

namespace {

// Implements only what every command must.
class PlainCommand : public CommandBase {
  public:
    std::string commandToString() const override { return "plain 1"; }
    std::string commandExample() const override { return "plain **1**"; }
    CommandApplyResult commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                       const QueryContainer&) override
    {
        return CommandApplyResult::skip;
    }
    bool isReplaceableWith(const Command& other) const override
    {
        // The type alone decides; no values are compared.
        return dynamic_cast<const PlainCommand*>(&other) != nullptr;
    }
    // Builds a new object instead of copying this one, so neither the id nor the consumed parts
    // are carried over.
    std::shared_ptr<Command> copy() const override { return std::make_shared<PlainCommand>(); }
    std::optional<AvailableHelpFileNames> helpFileName() const override { return std::nullopt; }
    std::string debugDescription() const override { return "PlainCommand"; }
};

} // namespace

TEST(Command, DefaultsDoNothing)
{
    PlainCommand command;
    EXPECT_FALSE(command.commandStopsWordBasedSearches());
    EXPECT_FALSE(command.commandIsOnlyAFilter());
    EXPECT_FALSE(command.commandSupportsBooleanCombination());
    EXPECT_TRUE(command.suppliedDataSources().empty());
    EXPECT_TRUE(command.commandImpExtraSearchStrings().empty());
    EXPECT_TRUE(command.commandExtraHighlightStrings().empty());
    QuerySearchArguments arguments;
    // A filled field makes a default that cleared the arguments show up as a difference.
    arguments.word = "report";
    const QuerySearchArguments before = arguments;
    command.commandImpQuerySearchArguments(arguments);
    EXPECT_EQ(arguments, before);
    command.commandsStarting();

    const auto view = command.commandRowEditorView();
    const auto* row = dynamic_cast<const DefaultCommandRowEditorView*>(view.get());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, "plain 1");
    EXPECT_EQ(DefaultCommandRowEditorView::spacing, 4);
}

TEST(Command, EveryObjectHasItsOwnIdentity)
{
    PlainCommand a;
    const auto b = a.copy();
    EXPECT_NE(a.id(), b->id());
    // Both temporaries live until the end of the statement, so two objects that exist at once are
    // compared.
    EXPECT_NE(PlainCommand().id(), PlainCommand().id());
    EXPECT_TRUE(a.isReplaceableWith(*b));
    // Set after the copy was made: the copy's list staying empty shows that the two do not share
    // it.
    a.setCommandConsumedParts(SentenceWords("plain 1"));
    EXPECT_EQ(a.commandConsumedParts().size(), 2u);
    EXPECT_TRUE(b->commandConsumedParts().empty());
}

TEST(Command, SharedTablesServeSeveralThreads)
{
    // The first use of the templates and tables may come from several threads at once.
    std::vector<std::thread> threads;
    // Sized before the threads start. Each thread then appends to its own element and the outer
    // vector never moves, so no lock is needed.
    std::vector<std::vector<std::string>> texts(4);
    for (std::size_t t = 0; t < texts.size(); ++t)
        threads.emplace_back([&texts, t] {
            for (const auto& command :
                 LanguageParse::makeCommands(SentenceWords("case sensitive max depth 2")).commands)
                texts[t].push_back(command->commandToString());
        });
    // The texts may be read only after all threads have been joined.
    for (auto& thread : threads)
        thread.join();
    // The program's templates with the factories built so far.
    for (const auto& made : texts)
        EXPECT_EQ(made, (std::vector<std::string>{"case sensitive", "max depth 2"}));
}

} // namespace tarnivo

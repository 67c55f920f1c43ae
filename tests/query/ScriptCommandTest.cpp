/*
 * Follows a script command from the typed word to the run. A fake catalog lists a few script
 * paths; the factory matches a word to one of them, the query turns the match into a
 * ScriptCommand, and running that command hands files and arguments back to the catalog, which
 * records them. The last test edits the same command through its row. The lookups depend on the
 * installed catalog, so the fixture installs it before each test body starts.
 */
#include "query/CommandRowEditorView.h"
#include "query/MailSearchCommand.h"
#include "query/QueryContainer.h"
#include "query/ScriptCommand.h"
#include "query/SearchAutoComplete.h"
#include "tests/query/FakeScriptCatalog.h"
#include "tests/core/UtilsTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using testing::FakeScriptCatalog;
using testing::ScriptRun;

class ScriptCommands : public ::testing::Test {
  protected:
    // The query is a temporary; the returned pointer shares ownership and keeps the command alive
    // after it. Null when the text holds no script command.
    std::shared_ptr<ScriptCommand> parsed(const std::string& text) const
    {
        return QueryContainer(text).findCommand<ScriptCommand>();
    }

    // The command name is the file name without extension and spaces, in lower case, so "Clean
    // Up.scpt" and "CleanUp.shell" both become "cleanup". Their order in the catalog below decides
    // which one is found. Mail.shell is there as a script that cannot be named. These paths must
    // be declared before the catalog, whose initialiser uses them.
    const std::filesystem::path cleanUp = "/s/Clean Up.scpt", tidy = "/s/tidy.shell",
                                backup = "/s/Backup Photos.shell", cleanUpToo = "/s/CleanUp.shell",
                                mail = "/s/Mail.shell";
    // Declared before catalog and so destroyed after it, once the fixture has let go of its own
    // pointer.
    FakeScriptCatalog::Uninstall uninstall;
    std::shared_ptr<FakeScriptCatalog> catalog = FakeScriptCatalog::install({cleanUp, tidy, backup, cleanUpToo, mail});
};

TEST_F(ScriptCommands, TheFirstWordNamesTheFirstScriptOfThatCommandName)
{
    struct Case {
        std::string words;
        std::optional<std::filesystem::path> script;
    };
    // One whole word has to equal the command name, whatever its case. Neither "clean up" as two
    // words nor the quoted form with its space matches, and "cleanups" shows that a longer word
    // does not count either.
    for (const auto& c : std::vector<Case>{
             {"cleanup a b", cleanUp}, // equal command names: the first listed wins
             {"Cleanup", cleanUp},
             {"CLEANUP", cleanUp},
             {"clean up", std::nullopt},
             {"\"clean up\"", std::nullopt},
             {"tidy", tidy},
             {"backupphotos", backup},
             {"mail", std::nullopt},
             {"cleanups", std::nullopt},
             {"", std::nullopt},
         }) {
        const SentenceComponents words = SentenceWords(c.words);
        const auto result = ScriptCommandFactory::scriptNameVariable(words);
        // An ASSERT, because the lines below read the result and would have nothing to read after
        // a mismatch.
        ASSERT_EQ(result.has_value(), c.script.has_value()) << c.words;
        if (!result)
            continue;
        EXPECT_EQ(std::any_cast<ScriptTarget>(result->value).script, *c.script) << c.words;
        // One word is consumed even for "cleanup a b", which leaves a and b to become the
        // arguments.
        EXPECT_EQ(result->numberOfConsumedWords, 1) << c.words;
    }

    // Completes a prefix in any case. A name already typed in full, an empty text and a prefix
    // that fits just the mail script give nothing.
    for (const auto& [typed, completion] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"back", "backupphotos"}, {"BACK", "backupphotos"}, {"c", "cleanup"},
             {"backupphotos", std::nullopt}, {"ma", std::nullopt}, {"zz", std::nullopt}, {"", std::nullopt}}) {
        const SentenceComponents words = SentenceWords(typed);
        EXPECT_EQ(ScriptCommandFactory::scriptNameCompletor(words), completion) << typed;
    }

    // The field completes the word being typed from them.
    const SharedLanguageTables tables;
    // The text "photos : back" has 13 characters, so the range lies at its end, right after the
    // word being completed.
    EXPECT_EQ(SearchAutoComplete::suggestCompletion(QueryContainer("photos : back"), TextRange{13, 0}, {},
                                                    tables.tables()),
              (AutoCompleteResult{"photos : backupphotos", true}));

    // Without a catalog the lookup finds nothing instead of failing. This comes last because the
    // checks above need the catalog.
    ScriptCatalog::install(nullptr);
    EXPECT_FALSE(ScriptCommandFactory::scriptNameVariable(SentenceWords("cleanup")));
}

TEST_F(ScriptCommands, AQueryHoldsOneCommandWithItsWordsAsTyped)
{
    struct Case {
        std::string query;
        std::optional<std::filesystem::path> script;
        std::vector<std::string> arguments;
        std::string text;
    };
    // Everything after the script name is an argument, even another script's name or a word such
    // as -x that would otherwise exclude. Quotes join words into one argument and are written
    // back. With no arguments the text keeps a trailing space, "cleanup ". A leading "shortcut" is
    // accepted but not written back.
    for (const auto& c : std::vector<Case>{
             {"photos: cleanup a b", cleanUp, {"a", "b"}, "cleanup a b"},
             {"photos: cleanup", cleanUp, {}, "cleanup "},
             {"photos: Tidy \"Two Words\" ;rm -x", tidy, {"Two Words", ";rm", "-x"}, "tidy \"Two Words\" ;rm -x"},
             {"photos: cleanup tidy", cleanUp, {"tidy"}, "cleanup tidy"},
             {"photos: shortcut tidy", tidy, {}, "tidy "},
             {"photos: shortcut music quiz", std::nullopt, {}, ""},
             {"photos: mail", std::nullopt, {}, ""},
             {"photos: clean up", std::nullopt, {}, ""},
         }) {
        const QueryContainer query(c.query);
        const auto command = query.findCommand<ScriptCommand>();
        ASSERT_EQ(command != nullptr, c.script.has_value()) << c.query;
        if (!command)
            continue;
        EXPECT_EQ(command->type.script, *c.script) << c.query;
        EXPECT_EQ(command->arguments(), c.arguments) << c.query;
        EXPECT_EQ(command->commandToString(), c.text) << c.query;
        // Guards against a second script command, which "cleanup tidy" could otherwise produce
        // from its second word.
        EXPECT_EQ(std::count_if(query.commandsFoundInQuery().begin(), query.commandsFoundInQuery().end(),
                                [](const auto& found) { return dynamic_cast<const ScriptCommand*>(found.get()); }),
                  1);
        EXPECT_TRUE(command->commandStopsWordBasedSearches());
        // The written text must parse to a command that writes the same text, or an edited query
        // would change its meaning when read again.
        EXPECT_EQ(parsed("x: " + c.text)->commandToString(), c.text) << "reads back";
    }

    const ScriptCommandFactory factory;
    // Missing arguments and a plain string in place of a ScriptTarget both give null, not an
    // exception.
    EXPECT_EQ(factory.create("scriptCommand", {}, {}), nullptr);
    EXPECT_EQ(factory.create("scriptCommand", {std::string("cleanup")}, {}), nullptr);
    const auto made = factory.create("scriptCommand", {ScriptTarget{cleanUp}, SentenceWords("a b")}, {});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->commandToString(), "cleanup a b");
    // A copy writes the same text under an id of its own. Another script command can replace it,
    // but a command of a different type cannot.
    const auto copy = std::dynamic_pointer_cast<ScriptCommand>(made->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id(), made->id());
    EXPECT_EQ(copy->commandToString(), "cleanup a b");
    EXPECT_TRUE(made->isReplaceableWith(*copy));
    EXPECT_FALSE(made->isReplaceableWith(MailSearchCommand("x")));
}

TEST_F(ScriptCommands, ARunHandsTheFilesAndTheArgumentsAsTypedToTheCatalogOnTheMainQueue)
{
    // Supplies the main queue for this test; queued work runs when the loop is told to.
    test::ScopedRunLoop main;
    const auto command = parsed("x: tidy \"a b\" C");
    ASSERT_TRUE(command);
    command->run({"/d/one", "/d/-two"});
    // run() has merely queued the work at this point, so the catalog has seen nothing yet.
    EXPECT_TRUE(catalog->runs.empty());
    main.loop->runUntilIdle();
    // Files keep their order and "/d/-two" its dash. The quoted argument arrives as the single
    // value "a b" without quotes, and C keeps its capital.
    EXPECT_EQ(catalog->runs, (std::vector<ScriptRun>{{tidy, {"/d/one", "/d/-two"}, {"a b", "C"}}}));
    // The command is released at the end of this statement, before the loop runs, so the queued
    // work has to hold all it needs. An empty file list still counts as a run.
    parsed("x: cleanup")->run({});
    main.loop->runUntilIdle();
    EXPECT_EQ(catalog->runs.back(), (ScriptRun{cleanUp, {}, {}}));
}

TEST_F(ScriptCommands, TheRowChoosesAmongTheNameableScriptsByNameAndEditsTheArguments)
{
    auto command = parsed("x: cleanup a");
    ASSERT_TRUE(command);
    const auto row = std::dynamic_pointer_cast<CommandRow>(command->commandRowEditorView());
    ASSERT_TRUE(row);
    // The position in this list is also the index that value() and setValue() take: 0 label, 1
    // script choice, 2 arguments.
    const auto controls = row->controls();
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0].kind, RowControl::Kind::label);
    EXPECT_EQ(controls[0].title, "Run");
    EXPECT_EQ(controls[1].kind, RowControl::Kind::choice);
    // A later script of an equal name and one named "mail" could not be named by the text the row writes.
    EXPECT_EQ(controls[1].choices, (std::vector<std::string>{"backupphotos", "cleanup", "tidy"}));
    EXPECT_EQ(controls[2].kind, RowControl::Kind::text);
    EXPECT_EQ(controls[2].placeholder, "Arguments");
    // The choice is a position in the list sorted by name, not in the catalog: "cleanup" is at 1
    // although its script is listed first.
    EXPECT_EQ(row->value(1), RowValue(std::int64_t(1)));
    EXPECT_EQ(row->value(2), RowValue(std::string("a")));

    row->setValue(1, std::int64_t(2));
    // The text is split as typed words are, so the quotes make "y z" one argument. Both edits
    // reach the command directly, with no further call.
    row->setValue(2, std::string("x \"y z\""));
    EXPECT_EQ(command->type.script, tidy);
    EXPECT_EQ(command->arguments(), (std::vector<std::string>{"x", "y z"}));
    EXPECT_EQ(command->commandToString(), "tidy x \"y z\"");
    // Clearing the field leaves a command without arguments, written with the trailing space.
    row->setValue(2, std::string());
    EXPECT_EQ(command->commandToString(), "tidy ");
}

} // namespace
} // namespace tarnivo

/*
 * Tests the filter built from query words with an asterisk at one end: "report*" asks for a
 * beginning and "*report" for an ending. The name check answers accept or exclude, and words
 * without an asterisk have no say in it. The first test calls that check directly with bare names,
 * the last one goes through commandImpApply with whole paths.
 */
#include "query/WildcardWords.h"

#include "protocol/SearchResult.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {

namespace {

WildcardWords wildcardsOf(const std::string& text)
{
    return WildcardWords(SentenceWords(text));
}

} // namespace

TEST(WildcardWords, PlacesWordsAtNameAndWordBoundaries)
{
    struct Case {
        std::string words;
        std::string name;
        CommandApplyResult expected;
    };
    const auto accept = CommandApplyResult::accept, exclude = CommandApplyResult::exclude;
    // With several wildcards one has to sit at the edge of the name and another may sit at the
    // edge of a word: "annual report.pdf" begins with "ann" and has a word beginning with
    // "report". "my_annual report.pdf" fails because neither text begins the name. A text that
    // does not occur does not exclude by itself, so "old memo" passes without "note". In quotes
    // the asterisk is an ordinary character, so "rep*" is no prefix and "xrep*" passes.
    const std::vector<Case> cases = {
        {"report*", "report 2024.pdf", accept},
        {"report*", "reports.txt", accept},
        {"report*", "annual report.pdf", exclude},
        {"report* ann*", "annual report.pdf", accept},
        {"report* ann*", "my_annual report.pdf", exclude},
        {"*report", "annual report.pdf", exclude},
        {"*report.pdf", "annual report.pdf", accept},
        {"report* ann*", "summary.txt", accept},
        {"*memo *note", "old memo", accept},
        {"*memo *note", "old memo.txt", exclude},
        {"*memo *note", "memos note", exclude},
        {"report", "anything at all", accept},
        {"\"rep*\"", "xrep*", accept},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcardsOf(c.words).checkWildCardsFor(c.name), c.expected) << c.words << " / " << c.name;
}

TEST(WildcardWords, IsAFilterThatWritesNothing)
{
    auto command = wildcardsOf("report* *memo plain");
    // The asterisks are cut off in the lists. "plain" goes into neither of them but still counts
    // among the 3 words.
    EXPECT_EQ(command.prefixes, (std::vector<std::string>{"report"}));
    EXPECT_EQ(command.suffixes, (std::vector<std::string>{"memo"}));
    EXPECT_EQ(command.words.size(), 3u);
    EXPECT_EQ(command.commandToString(), "");
    EXPECT_EQ(command.commandExample(), "");
    EXPECT_TRUE(command.commandIsOnlyAFilter());
    EXPECT_FALSE(command.commandSupportsBooleanCombination());
    EXPECT_FALSE(command.commandStopsWordBasedSearches());
    EXPECT_TRUE(command.suppliedDataSources().empty());
    EXPECT_TRUE(command.commandImpExtraSearchStrings().empty());
    EXPECT_TRUE(command.commandExtraHighlightStrings().empty());
    // Not even an equal filter, here the command itself, may take its place.
    EXPECT_FALSE(command.isReplaceableWith(command));
    EXPECT_EQ(command.helpFileName(), AvailableHelpFileNames::wildcards);
    const auto view = command.commandRowEditorView();
    const auto* row = dynamic_cast<const DefaultCommandRowEditorView*>(view.get());
    // The pointer cast gives null for a view of another type, so this has to stop the test before
    // the row is read.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, "");

    const auto copy = command.copy();
    const auto& same = dynamic_cast<const WildcardWords&>(*copy);
    // A copy carries the same words but is a command of its own, with a new id and no consumed
    // parts.
    EXPECT_NE(same.id(), command.id());
    EXPECT_EQ(same.words, command.words);
    EXPECT_TRUE(same.commandConsumedParts().empty());
}

TEST(WildcardWords, JudgesTheLastPathComponentLowerCased)
{
    auto command = wildcardsOf("report*");
    const testing::QueryFixture fixture;
    const QueryContainer query = fixture.parse("");
    struct Case {
        std::string path;
        CommandApplyResult expected;
    };
    // The folder named "report" in the second path does not help, since only "annual report.pdf"
    // is judged. The slash at the end of the third path does not hide its last component,
    // "Reports".
    for (const auto& c : std::vector<Case>{{"/home/u/Report 2024.pdf", CommandApplyResult::accept},
                                           {"/home/report/annual report.pdf", CommandApplyResult::exclude},
                                           {"/home/u/Reports/", CommandApplyResult::accept}}) {
        SearchResult item;
        item.path = c.path;
        EXPECT_EQ(command.commandImpApply(item, nullptr, query), c.expected) << c.path;
        // The lower-casing is for the comparison only; the item keeps its path as it was.
        EXPECT_EQ(item.path, c.path);
    }
}

} // namespace tarnivo

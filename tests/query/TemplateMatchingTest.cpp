#include "query/LanguageParse.h"
#include "query/TemplateVariables.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {

namespace {

std::vector<SentenceTemplate> templatesOf(const std::vector<std::string>& lines)
{
    std::vector<SentenceTemplate> templates;
    for (const auto& line : lines)
        templates.push_back(*SentenceTemplate::fromLine(line));
    return templates;
}

std::vector<std::string> texts(SentenceComponentsView parts)
{
    std::vector<std::string> result;
    for (const auto& p : parts)
        result.push_back(p.textOriginalCase);
    return result;
}

struct Fixture {
    Fixture(std::vector<SentenceTemplate> t, FactoryList f) : templates(std::move(t)), factories(std::move(f))
    {
    }

    std::vector<SentenceTemplate> templates;
    FactoryList factories;
    VariableParsers parsers = builtInVariableParsers();
    VariableCompletors completors;

    LanguageTables tables() const { return {templates, factories, parsers, completors}; }
};

// Every command comes from a ScriptedFactory, which keeps the values and flags it was given.
const testing::ScriptedCommand& recorded(const std::shared_ptr<Command>& c)
{
    return dynamic_cast<const testing::ScriptedCommand&>(*c);
}

} // namespace

TEST(TemplateMatching, MaxDepthIsOneFullMatch)
{
    Fixture f{templatesOf({"max depth ~integer maxDepth"}),
              {std::make_shared<testing::ScriptedFactory>(std::vector<std::string>{"maxDepth"})}};
    const auto input = SentenceWords("max depth 3");
    const auto matches = LanguageParse::matchesFor(input, f.tables());
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].numberOfKeywordsMatched, 3);
    EXPECT_EQ(matches[0].position, (ClosedRange{0, 12}));
    EXPECT_EQ(texts(matches[0].consumedParts()), (std::vector<std::string>{"max", "depth", "3"}));

    const auto made = LanguageParse::makeCommands(input, f.tables());
    ASSERT_EQ(made.commands.size(), 1u);
    const auto& command = recorded(made.commands[0]);
    EXPECT_EQ(command.name, "maxDepth");
    ASSERT_EQ(command.args.size(), 1u);
    EXPECT_EQ(std::any_cast<std::int64_t>(command.args[0]), 3);
    EXPECT_TRUE(command.flags.empty());
    EXPECT_EQ(texts(command.commandConsumedParts()), (std::vector<std::string>{"max", "depth", "3"}));
    EXPECT_EQ(texts(made.usedParts), (std::vector<std::string>{"max", "depth", "3"}));
}

TEST(TemplateMatching, TwoCommandsKeepTheirOwnTokens)
{
    Fixture f{
        templatesOf({"case sensitive caseSensitive", "max depth ~integer maxDepth"}),
        {std::make_shared<testing::ScriptedFactory>(std::vector<std::string>{"caseSensitive", "maxDepth"})}};
    const auto input = SentenceWords("case sensitive max depth 2");
    const auto matches = LanguageParse::matchesFor(input, f.tables());
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].position, (ClosedRange{0, 15}));
    EXPECT_EQ(matches[1].position, (ClosedRange{15, 27}));

    const auto made = LanguageParse::makeCommands(input, f.tables());
    ASSERT_EQ(made.commands.size(), 2u);
    EXPECT_EQ(texts(made.commands[0]->commandConsumedParts()),
              (std::vector<std::string>{"case", "sensitive"}));
    EXPECT_EQ(texts(made.commands[1]->commandConsumedParts()),
              (std::vector<std::string>{"max", "depth", "2"}));
    EXPECT_EQ(std::any_cast<std::int64_t>(recorded(made.commands[1]).args.at(0)), 2);
}

TEST(TemplateMatching, KeywordsRunOverTokenBoundariesAndWordStarts)
{
    struct Case {
        std::string line;
        std::string input;
        bool matches;
        std::vector<std::string> consumed;
    };
    const std::vector<Case> cases = {
        {"bigger bigger", "big ger", true, {"big", "ger"}},
        {"bigger than ~integer x", "big ger than 5", true, {"big", "ger", "than", "5"}},
        {"bigger bigger", "bigg", false, {}},
        // "is" matches the start of "isolated"; the rest is re-tokenized and offered to the slot.
        {"is ~string uti", "isolated", true, {"isolated", "olated"}},
        {"is ~integer x", "is seven", true, {"is", "seven"}},
        {"is ~integer x", "is 4 2", true, {"is", "4"}},
        {"~dateType after ~integer afterYear", "after 2023", true, {"after", "2023"}},
        {"~dateType after ~integer afterYear", "created after 2023", true, {"created", "after", "2023"}},
        {"x ~nosuchparser x", "x y", false, {}},
        {"x ~varArg x", "x a b c", true, {"x", "a", "b", "c"}},
    };
    for (const auto& c : cases) {
        Fixture f{templatesOf({c.line}), {}};
        const auto matches = LanguageParse::matchesFor(SentenceWords(c.input), f.tables());
        ASSERT_EQ(matches.size(), c.matches ? 1u : 0u) << c.line << " / " << c.input;
        if (c.matches) {
            EXPECT_EQ(texts(matches[0].consumedParts()), c.consumed) << c.line << " / " << c.input;
        }
    }
}

TEST(TemplateMatching, SlotWithDefaultIsSatisfiedWithoutInput)
{
    // The date kind slot takes nothing from "2020" and offers it on; at the end of the text a slot that
    // accepts no tokens still counts.
    Fixture f{templatesOf({"~dateType in ~integer year", "content ~string ~options textContent"}), {}};
    f.parsers["~options"] = [](SentenceComponentsView) {
        return std::optional<VariableParserResult>(VariableParserResult{std::string("no options"), 0});
    };
    auto matches = LanguageParse::matchesFor(SentenceWords("in 2020"), f.tables());
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].numberOfKeywordsMatched, 3);
    matches = LanguageParse::matchesFor(SentenceWords("content \"q4\""), f.tables());
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].sentenceTemplate.command, "textContent");
    EXPECT_EQ(matches[0].args().size(), 2u);

    // In completion mode a slot that took nothing is not satisfied.
    const auto t = templatesOf({"~dateType in ~integer year"}).front();
    const auto scan = t.processInput(0, false, SentenceWords("in 2020"), f.parsers, f.completors);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->numberOfKeywordsMatched, 2);
}

TEST(TemplateMatching, MatchingGoesOnAfterAVariableThatTookSeveralTokens)
{
    Fixture f{templatesOf({"between ~three and ~integer x"}), {}};
    f.parsers["~three"] = [](SentenceComponentsView w) {
        return w.size() < 3 ? std::nullopt
                            : std::optional<VariableParserResult>(VariableParserResult{w[2], 3});
    };
    const auto matches = LanguageParse::matchesFor(SentenceWords("between 1 may 2020 and 5"), f.tables());
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(texts(matches[0].consumedParts()),
              (std::vector<std::string>{"between", "1", "may", "2020", "and", "5"}));
    EXPECT_EQ(matches[0].args().size(), 2u);
    EXPECT_TRUE(LanguageParse::matchesFor(SentenceWords("between 1 may and 5"), f.tables()).empty());
}

TEST(TemplateMatching, ConsolidationKeepsTheLongerMatch)
{
    Fixture f{
        templatesOf({"tag ~string label", "not tag ~string labelExcluding", "x one", "x two"}),
        {std::make_shared<testing::ScriptedFactory>(std::vector<std::string>{"label", "labelExcluding"}),
         std::make_shared<testing::ScriptedFactory>(std::vector<std::string>{"one", "two"},
                                                    [](testing::ScriptedCommand& c) { c.text = "same"; })}};
    auto made = LanguageParse::makeCommands(SentenceWords("not tag red"), f.tables());
    ASSERT_EQ(made.commands.size(), 1u);
    EXPECT_EQ(recorded(made.commands[0]).name, "labelExcluding");

    // Equal matches both stay; commands with the same text keep the first, and both matches' tokens stay
    // used.
    const auto matches = LanguageParse::matchesFor(SentenceWords("x"), f.tables());
    EXPECT_EQ(matches.size(), 2u);
    made = LanguageParse::makeCommands(SentenceWords("x"), f.tables());
    ASSERT_EQ(made.commands.size(), 1u);
    EXPECT_EQ(recorded(made.commands[0]).name, "one");
    EXPECT_EQ(made.usedParts.size(), 2u);
}

TEST(TemplateMatching, ConsolidationDropsWhatAStrongerInteriorMeets)
{
    struct Match {
        int low, high, characters;
    };
    struct Case {
        const char* what;
        std::vector<Match> matches;
        std::vector<bool> kept;
    };
    const std::vector<Case> cases = {
        {"apart", {{0, 5, 3}, {5, 10, 9}}, {true, true}},
        {"interiors meet at one point", {{0, 6, 3}, {4, 10, 9}}, {false, true}},
        {"equal counts both stay", {{0, 8, 4}, {2, 10, 4}}, {true, true}},
        // The middle match is dropped by the last, and still drops the first.
        {"a dropped match still drops", {{0, 6, 2}, {4, 12, 5}, {10, 20, 8}}, {false, false, true}},
        {"an empty interior neither drops nor is dropped", {{3, 4, 50}, {0, 10, 1}}, {true, true}},
        {"contained", {{0, 30, 20}, {10, 12, 1}, {14, 16, 30}}, {false, false, true}},
    };
    for (const auto& c : cases) {
        std::vector<TemplateWordStatsResult> input;
        for (const auto& m : c.matches) {
            TemplateWordStatsResult r;
            r.position = {m.low, m.high};
            r.numberOfCharactersMatched = m.characters;
            input.push_back(r);
        }
        const auto kept = LanguageParse::consolidateOverlappingResults(input);
        std::vector<bool> wasKept;
        std::size_t next = 0;
        for (const auto& m : c.matches) {
            const bool here = next < kept.size() && kept[next].position.lowerBound == m.low &&
                              kept[next].numberOfCharactersMatched == m.characters;
            wasKept.push_back(here);
            next += here;
        }
        EXPECT_EQ(next, kept.size()) << c.what;
        EXPECT_EQ(wasKept, c.kept) << c.what;
    }
}

TEST(TemplateMatching, UnknownCommandsAndEmptyInputMakeNothing)
{
    Fixture f{templatesOf({"case sensitive caseSensitive", "max depth ~integer maxDepth"}),
              {std::make_shared<testing::ScriptedFactory>(std::vector<std::string>{"maxDepth"})}};
    auto made = LanguageParse::makeCommands(SentenceWords("case sensitive"), f.tables());
    EXPECT_TRUE(made.commands.empty());
    EXPECT_TRUE(made.usedParts.empty());
    // The unimplemented template's match still takes part in consolidation.
    EXPECT_EQ(LanguageParse::matchesFor(SentenceWords("case sensitive"), f.tables()).size(), 1u);
    made = LanguageParse::makeCommands({}, f.tables());
    EXPECT_TRUE(made.commands.empty());
    EXPECT_TRUE(made.usedParts.empty());
}

TEST(TemplateMatching, FlagsReachTheFactory)
{
    Fixture f{templatesOf({"mailsearch ~string from ~string mailSearch/from=1"}),
              {std::make_shared<testing::ScriptedFactory>(std::vector<std::string>{"mailSearch"})}};
    const auto made =
        LanguageParse::makeCommands(SentenceWords("mailsearch \"invoice\" from bob"), f.tables());
    ASSERT_EQ(made.commands.size(), 1u);
    EXPECT_EQ(recorded(made.commands[0]).flags, (CommandFlags{{"from", "1"}}));
    ASSERT_EQ(recorded(made.commands[0]).args.size(), 2u);
    EXPECT_EQ(std::any_cast<SentenceComponent>(recorded(made.commands[0]).args[1]).textOriginalCase, "bob");
}

TEST(TemplateMatching, ExpandGivesEverySuffix)
{
    const SentenceComponents words = SentenceWords("a b c"); // the suffixes are views into it
    const auto suffixes = LanguageParse::expand(words);
    ASSERT_EQ(suffixes.size(), 3u);
    EXPECT_EQ(texts(suffixes[0]), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(texts(suffixes[2]), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(LanguageParse::expand({}).empty());
}

TEST(TemplateMatching, PredictionRunsToTheFirstUnmatchedWord)
{
    const auto t = templatesOf({"max depth ~integer maxDepth"}).front();
    const VariableParsers parsers = builtInVariableParsers();
    auto scan = t.processInput(0, false, SentenceWords("ma"), parsers, {});
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->prediction, "max depth");
    scan = t.processInput(0, false, SentenceWords("max dep"), parsers, {});
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->prediction, "max depth ");
}

} // namespace tarnivo

/*
 * Checks how typed text is completed, from the bottom up. deepCompare rates a candidate against
 * what was typed, LanguageParse predicts template words for the command area, and
 * SearchAutoComplete picks one suggestion by the cursor's side of the colon: template words after
 * it, application names and then history before it. The tests pass in their own sources and
 * language tables, so results do not depend on what a program has registered.
 */
#include "core/StringUtils.h"
#include "query/DeepCompare.h"
#include "query/LanguageParse.h"
#include "query/LanguageParseCache.h"
#include "query/SearchAutoComplete.h"
#include "query/TemplateVariables.h"
#include "query/TextSupport.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {

namespace {

using Strings = std::vector<std::string>;

Strings predictions(const std::vector<TemplateWordStatsResult>& completions)
{
    Strings texts;
    for (const auto& c : completions)
        texts.push_back(c.prediction);
    return texts;
}

// The command-area tokens of typed text, as the query field's parse makes them.
SentenceComponents typed(const std::string& text)
{
    return SentenceComponent::parseWords(text, std::nullopt, true);
}

// Holds copies of the standard parser and completor tables, so a test can add entries without
// changing them for other tests.
struct Tables {
    VariableParsers parsers = *LanguageParse::variableParsers();
    VariableCompletors completors = *LanguageParse::variableCompletors();
    FactoryList factories;
    LanguageTables get() const
    {
        return {LanguageParseCache::shared().allTemplates(), factories, parsers, completors};
    }
};

} // namespace

TEST(TemplateCompletion, PredictsTheTemplateWordsOfTheLastToken)
{
    // Without loaded templates the cases below that expect predictions could not pass, so the test
    // stops here.
    ASSERT_FALSE(LanguageParseCache::shared().allTemplates().empty());
    struct Case {
        std::string text;
        Strings predictions;
    };
    const std::vector<Case> cases = {
        // The first word matched, the second matched nothing and ends the prediction.
        {": max de", {"max depth "}},
        {": case sens", {"case sensitive"}},
        // Only the last token is read against the template's words.
        {"photos : bigg", {"bigger than"}},
        {": sma", {"smaller than"}},
        // Templates that match as far keep their file order.
        {": max", {"max depth", "max name", "max path"}},
        {": qqq", {}},
        {"", {}},
    };
    // Whole lists are compared, so an extra prediction or another order fails too.
    for (const auto& c : cases)
        EXPECT_EQ(predictions(LanguageParse::completionsFor(typed(c.text))), c.predictions) << c.text;
}

TEST(TemplateCompletion, CompletorsOfTheTableTakePart)
{
    // A completor supplies the slot's word as the user types it.
    Tables tables;
    // The completor is handed the words from its slot on: for "is ima" the front word is ima,
    // which extends to image. Returning nothing would leave the slot without a prediction.
    tables.completors["~utiCompletor"] = [](SentenceComponentsView words) {
        return LanguageParse::possibleCompletion({"image", "movie"}, words.front().textLowered);
    };
    const auto completions = LanguageParse::completionsFor(typed(": is ima"), tables.get());
    EXPECT_EQ(predictions(completions), (Strings{"is image", "image includes", "image is"}));
    // The cursor 8 is the end of the text and 0 an empty selection. Of the three predictions the
    // first is used.
    const auto suggestion =
        SearchAutoComplete::suggestCompletion(QueryContainer(": is ima"), TextRange{8, 0}, {}, tables.get());
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(*suggestion, (AutoCompleteResult{": is image", true}));
}

TEST(TemplateCompletion, BestCompletionsDropWeakerOnes)
{
    struct Match {
        int words, characters;
    };
    struct Case {
        std::vector<Match> matches;
        std::vector<bool> kept;
    };
    // In these cases a match is dropped when another is at least as good in both counts and better
    // in one: {1, 3} loses to {3, 5}, while {2, 9} stays for its 9 characters although it has
    // fewer words. Equal matches stay together.
    const std::vector<Case> cases = {
        {{{1, 3}, {3, 5}, {2, 9}}, {false, true, true}},
        {{{2, 4}, {2, 6}, {2, 6}}, {false, true, true}},
        {{{0, 2}, {0, 2}}, {true, true}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<TemplateWordStatsResult> input;
        for (const auto& m : c.matches) {
            TemplateWordStatsResult r;
            r.numberOfKeywordsMatched = m.words;
            r.numberOfCharactersMatched = m.characters;
            // The prediction is the entry's index, which tells afterwards which entries survived
            // and in what order.
            r.prediction = std::to_string(input.size());
            input.push_back(r);
        }
        Strings expected;
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            if (c.kept[i])
                expected.push_back(std::to_string(i));
        EXPECT_EQ(predictions(LanguageParse::bestCompletions(input)), expected);
    }
}

TEST(TemplateCompletion, PossibleCompletionExtendsWhatWasTyped)
{
    const Strings words = {"today", "tomorrow"};
    // The first word in list order that goes on from the typed text wins. A word typed in full has
    // nothing left to complete.
    EXPECT_EQ(LanguageParse::possibleCompletion(words, "to"), "today");
    EXPECT_EQ(LanguageParse::possibleCompletion(words, "today"), std::nullopt);
    EXPECT_EQ(LanguageParse::possibleCompletion(words, "tom"), "tomorrow");
    EXPECT_EQ(LanguageParse::possibleCompletion(words, std::nullopt), std::nullopt);
}

TEST(TemplateCompletion, DeepCompareKinds)
{
    using K = deepCompareResult::Kind;
    struct Case {
        std::string candidate, typed;
        K kind;
        int value;
    };
    // Case does not matter for an exact match, and blanks cost it only the step from 50 to 40.
    // Blanks are ignored inside a candidate as well: ggert is found across the gap in "bigger
    // than".
    const std::vector<Case> cases = {
        {"Bigger Than", "biggerthan", K::exactIgnoring, 40},
        {"bigger", "BIGGER", K::exact, 50},
        {"bigger than", "big", K::prefix, 30},
        {"smaller than", "small", K::prefix, 30},
        {"bigger than", "than", K::suffix, 20},
        {"bigger than", "ggert", K::substring, 10},
        {"bigger than", "than xyz big", K::partial, 5},
        {"size", "xyz", K::not_, 0},
    };
    for (const auto& c : cases) {
        const auto result = deepCompare(c.candidate, c.typed);
        EXPECT_EQ(result.kind, c.kind) << c.candidate << " / " << c.typed;
        EXPECT_EQ(result.value(), c.value) << c.candidate << " / " << c.typed;
        EXPECT_EQ(result.exact(), c.value >= 40) << c.candidate << " / " << c.typed;
    }
    // The score is the matched share of the candidate's length: than and big make 7 of the 11
    // characters of "bigger than". The unknown xyz adds nothing, the exclamation mark is ignored,
    // and the words come in typed order.
    const auto partial = deepCompare("bigger than", "than xyz big!");
    EXPECT_DOUBLE_EQ(partial.score, 7.0 / 11.0);
    EXPECT_EQ(partial.words, (Strings{"than", "big"}));
}

TEST(QueryCompletion, ChoosesByValueThenLengthThenOrder)
{
    struct Case {
        Strings candidates;
        std::string typed;
        std::optional<std::string> best;
    };
    // The kind of match outranks length: "report 2024 final" begins with report and beats the
    // shorter "xx report", which ends with it. Among equals the shorter wins, then the earlier.
    // "Re Port" equals report without its blank, so it counts as typed already. One letter is too
    // little to go on, with or without brackets; two are enough.
    const std::vector<Case> cases = {
        {{"reports", "rep", "repo"}, "re", "rep"},
        {{"report b", "report a"}, "rep", "report b"},
        {{"xx report", "report 2024 final"}, "report", "report 2024 final"},
        {{"my report", "a report x"}, "report", "my report"},
        // What was typed already is a candidate: nothing, even with longer ones about.
        {{"report 2024", "report"}, "report", std::nullopt},
        {{"report 2024", "Re Port"}, "report", std::nullopt},
        {{"report"}, "r", std::nullopt},
        {{"report"}, "(r)", std::nullopt},
        {{"size"}, "xyz", std::nullopt},
        {{}, "report", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto best = SearchAutoComplete::suggestCompletion(c.candidates, c.typed);
        EXPECT_EQ(best ? std::optional<std::string>(best->text) : std::nullopt, c.best) << c.typed;
        if (best)
            EXPECT_FALSE(best->isMainText);
    }
}

TEST(QueryCompletion, FieldSuggestions)
{
    test::TempFolder folder;
    DefaultsStore defaults(folder.path / "defaults.json");
    // The context holds a pointer to defaults, so the store has to stay alive as long as the
    // queries parsed with it.
    QueryParseContext context;
    context.defaults = &defaults;
    AutoCompleteSources sources;
    sources.applicationNames = [] { return Strings{"Calendar", "Calculator", "Preview"}; };
    sources.historyQueries = [] { return Strings{"photos : max depth 2", "calc notes"}; };
    Tables tables;
    const auto utf16Length = [](const std::string& text) { return static_cast<int>(toUtf16(text).size()); };
    struct Case {
        std::string text;
        std::optional<int> cursor; // UTF-16 units; absent: the end of the text
        std::optional<AutoCompleteResult> expected;
    };
    // This text has 17 UTF-16 units but 21 bytes: each combining accent is 1 unit and 2 bytes, the
    // emoji 2 units and 4 bytes.
    const std::string accented = "re\xCC\x81sume\xCC\x81 \xF0\x9F\x91\x8D Calcu"; // decomposed accents, emoji
    // One word is added at a time, so "sma" becomes "smaller" and not "smaller than". "Cal" fits
    // two applications and takes Calendar, the shorter. With the cursor at 3, "Calcu : ma" is
    // completed before its colon. After a trailing blank no word is being typed, so nothing is
    // offered.
    const std::vector<Case> cases = {
        {"", std::nullopt, std::nullopt},
        {": max ", std::nullopt, std::nullopt},
        // In the command area only the word being typed is completed.
        {": max de", std::nullopt, AutoCompleteResult{": max depth", true}},
        {"photos : sma", std::nullopt, AutoCompleteResult{"photos : smaller", true}},
        {"Photos : Bigg", std::nullopt, AutoCompleteResult{"Photos : bigger", true}},
        {": qqqq", std::nullopt, std::nullopt},
        // Before the colon, application names and then the history.
        {"Calcu", std::nullopt, AutoCompleteResult{"Calculator", false}},
        {"Cal", std::nullopt, AutoCompleteResult{"Calendar", false}},
        {"calc no", std::nullopt, AutoCompleteResult{"calc notes", false}},
        {"Calcu : ma", 3, AutoCompleteResult{"Calculator", false}},
        // The cursor counts UTF-16 units; characters made of several still leave it in the last word.
        {accented, std::nullopt, AutoCompleteResult{"Calculator", false}},
    };
    for (const auto& c : cases) {
        const QueryContainer query(c.text, context);
        const int cursor = c.cursor.value_or(utf16Length(c.text));
        EXPECT_EQ(SearchAutoComplete::suggestCompletion(query, TextRange{cursor, 0}, sources, tables.get()),
                  c.expected)
            << c.text;
    }
}

TEST(QueryCompletion, NextWordAndColonSplit)
{
    // The typed fragment is replaced by the template's spelling, so Bi turns into bigger in lower
    // case.
    EXPECT_EQ(SearchAutoComplete::nextWordFor("bigger than", ": Bi", {}), ": bigger");
    // The later word that begins with the fragment is used.
    EXPECT_EQ(SearchAutoComplete::nextWordFor("bigger than big", ": bi", {}), ": big");
    EXPECT_EQ(SearchAutoComplete::nextWordFor("smaller than", ": bi", {}), std::nullopt);
    EXPECT_EQ(SearchAutoComplete::nextWordFor("", ": bi", {}), std::nullopt);
    EXPECT_EQ(SearchAutoComplete::nextWordFor("bigger", "", {}), std::nullopt);

    using S = SplitAtColon;
    // The split is at the first colon, which itself is dropped while the blanks around it stay.
    // The flag tells a text without a colon from one with nothing after it.
    EXPECT_EQ(SearchAutoComplete::splitStringAtColon("a : b : c"), (S{"a ", " b : c", true}));
    EXPECT_EQ(SearchAutoComplete::splitStringAtColon("a b"), (S{"a b", "", false}));
}

TEST(QueryCompletion, TheProgramsSourcesGiveNothingUntilRegistered)
{
    // Both functions may be empty and have to be tested before a call. This holds as long as no
    // test in the same program registers sources; the field test above fills an object of its own.
    const AutoCompleteSources sources = AutoCompleteSources::shared();
    EXPECT_FALSE(sources.applicationNames);
    EXPECT_FALSE(sources.historyQueries);
}

} // namespace tarnivo

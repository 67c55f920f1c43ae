/*
 * Pins down how query text is cut into tokens and what is done with them afterwards. Each token
 * carries its text, its position in the raw input and marks for quotes, a preceding colon and a
 * wildcard. The later tests build on that: operators and parentheses are recognised from the
 * marks, tokens are compared, copied, written back to text and matched against phrases. Positions
 * count characters as the user sees them, and the last tests convert them to and from the byte and
 * UTF-16 offsets that other text interfaces use.
 */
#include "query/SentenceComponent.h"
#include "query/TextSupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tarnivo {

namespace {

using W = SentenceComponent::Wildcard;

// Lower and upper form a half-open range in characters of the raw input, so quotes and escapes
// shift it. The defaults describe a plain word, and a case names only the marks that differ.
struct Expected {
    std::string text;
    int lower;
    int upper;
    bool quoted = false;
    bool afterColon = false;
    W wildcard = W::none;
};

void expectTokens(const std::string& input, bool splitParens, const std::vector<Expected>& expected)
{
    // No parent is passed, which is why each token's parent is expected to be empty.
    const auto tokens = SentenceComponent::parseWords(input, std::nullopt, splitParens);
    // A failed assertion returns from this helper only, so the caller still goes on to its
    // remaining inputs.
    ASSERT_EQ(tokens.size(), expected.size()) << input;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(input + " token " + std::to_string(i));
        EXPECT_EQ(tokens[i].textOriginalCase, expected[i].text);
        // The extra parentheses are needed: the comma inside the braces would otherwise split the
        // macro's arguments.
        EXPECT_EQ(tokens[i].position, (CharacterRange{expected[i].lower, expected[i].upper}));
        EXPECT_EQ(tokens[i].wasInQuotes, expected[i].quoted);
        EXPECT_EQ(tokens[i].isAfterAColon, expected[i].afterColon);
        EXPECT_EQ(tokens[i].wildcard, expected[i].wildcard);
        EXPECT_TRUE(tokens[i].parent.empty());
    }
}

} // namespace

TEST(SentenceComponentTokenizer, CutsTextIntoTokens)
{
    struct Case {
        std::string input;
        bool splitParens;
        std::vector<Expected> tokens;
    };
    // Several rules meet here. A star ends the word before it: "foo*bar" gives "foo" with a prefix
    // mark and a plain "bar". With stars on both sides the prefix mark wins. A quote may open
    // inside a word, but the closing one ends the token, so ab"cd ef"gh gives "abcd ef" and "gh".
    // The colon mark, once set, holds for all later tokens. A colon touching a word marks that
    // word too and is dropped from its text, so "name:date" is one token, "namedate", with range 0
    // to 9. Even a quoted colon sets the mark.
    const std::vector<Case> cases = {
        {"", false, {}},
        {" \t\n ", false, {}},
        {"\"big report\" 2021", false, {{"big report", 1, 11, true}, {"2021", 13, 17}}},
        {"report*", false, {{"report", 0, 6, false, false, W::prefix}}},
        {"*report", false, {{"report", 1, 7, false, false, W::suffix}}},
        {"*report*", false, {{"report", 1, 7, false, false, W::prefix}}},
        {"*", false, {}},
        {"foo*bar", false, {{"foo", 0, 3, false, false, W::prefix}, {"bar", 4, 7}}},
        {"\"rep*\"", false, {{"rep*", 1, 5, true}}},
        {"*\"big report\"", false, {{"big report", 2, 12, true, false, W::suffix}}},
        // An escape is the quote or backslash it escapes, and the token's range covers it; a backslash
        // before anything else is itself.
        {"say \\\"hi\\\"", false, {{"say", 0, 3}, {"\"hi\"", 4, 10}}},
        {"\\\"\\\"", false, {{"\"\"", 0, 4}}},
        {"\"two words\\\\\"", false, {{"two words\\", 1, 12, true}}},
        {"\"\\\"\" \\\\", false, {{"\"", 1, 3, true}, {"\\", 5, 7}}},
        {"a\\b \\d+\\", false, {{"a\\b", 0, 3}, {"\\d+\\", 4, 8}}},
        {"\"   \"", false, {}},
        {"ab\"cd ef\"gh", false, {{"abcd ef", 0, 8, true}, {"gh", 9, 11}}},
        {"\"open end", false, {{"open end", 1, 9, true}}},
        {"(a or b)", true, {{"(", 0, 1}, {"a", 1, 2}, {"or", 3, 5}, {"b", 6, 7}, {")", 7, 8}}},
        {"(a or b)", false, {{"(a", 0, 2}, {"or", 3, 5}, {"b)", 6, 8}}},
        {"\"(a)\"", true, {{"(a)", 1, 4, true}}},
        {"photos : date today",
         false,
         {{"photos", 0, 6}, {"date", 9, 13, false, true}, {"today", 14, 19, false, true}}},
        {"photos: date today",
         false,
         {{"photos", 0, 7, false, true}, {"date", 8, 12, false, true}, {"today", 13, 18, false, true}}},
        {"name:date", false, {{"namedate", 0, 9, false, true}}},
        {"\"10:30\" x", false, {{"10:30", 1, 6, true, true}, {"x", 8, 9, false, true}}},
        {"a : (b)",
         true,
         {{"a", 0, 1}, {"(", 4, 5, false, true}, {"b", 5, 6, false, true}, {")", 6, 7, false, true}}},
        // Positions count grapheme clusters: "é" as e + combining acute and a flag are one character each.
        {"e\xCC\x81t\xC3\xA9 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7x",
         false,
         {{"e\xCC\x81t\xC3\xA9", 0, 3}, {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7x", 4, 6}}},
    };
    for (const auto& c : cases)
        expectTokens(c.input, c.splitParens, c.tokens);
}

TEST(SentenceComponentTokenizer, LowersTextAndStampsParent)
{
    const auto parent = SentenceWords("\"Big Report\"").front();
    // Cuts the text of the quoted phrase again, this time at its spaces, and links every resulting
    // word to the phrase it came from.
    const auto words = SentenceComponent::expandWord(parent);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].textLowered, "big");
    EXPECT_EQ(words[1].textOriginalCase, "report");
    // Has to hold before front() is read below.
    ASSERT_EQ(words[0].parent.size(), 1u);
    EXPECT_EQ(words[0].parent.front(), parent);
    // The words of a phrase share the one phrase instead of each holding a copy.
    EXPECT_EQ(words[0].parent.get(), words[1].parent.get());
    // Lowering must cover letters outside ASCII as well.
    EXPECT_EQ(SentenceWords("ÄRGER").front().textLowered, "ärger");
}

TEST(SentenceComponentPredicates, RecogniseOperatorsAndParens)
{
    struct Case {
        std::string input;
        bool booleanOperator;
        bool isOR;
        bool paren;
    };
    // AND and OR are accepted in any letter case shown here, but NOT only in capitals, so the
    // ordinary word "not" stays searchable. Quotes turn an operator into a plain word, while a
    // colon before it does not.
    const std::vector<Case> cases = {
        {"AND", true, false, false},     {"and", true, false, false},  {"Or", true, true, false},
        {"NOT", true, false, false},     {"Not", false, false, false}, {"not", false, false, false},
        {"\"or\"", false, false, false}, {": or", true, false, false}, {"(", false, false, true},
    };
    for (const auto& c : cases) {
        // Splitting parentheses is switched on so that "(" becomes a token of its own. In ": or"
        // the colon leaves no token, so each input gives one.
        const auto tokens = SentenceComponent::parseWords(c.input, std::nullopt, true);
        ASSERT_EQ(tokens.size(), 1u) << c.input;
        EXPECT_EQ(tokens[0].isBooleanOperator(), c.booleanOperator) << c.input;
        EXPECT_EQ(tokens[0].isOR(), c.isOR) << c.input;
        EXPECT_EQ(tokens[0].isStructuralParen(), c.paren) << c.input;
        // Being a command word is the same as standing after a colon.
        EXPECT_EQ(tokens[0].isCommand(), tokens[0].isAfterAColon) << c.input;
    }
}

TEST(SentenceComponentEquality, ComparesTextAndPositionOnly)
{
    const auto a = SentenceWords("Report").front();
    auto b = a;
    // Everything except the original text and the position is changed, and the tokens must still
    // be equal.
    b.wasInQuotes = true;
    b.isAfterAColon = true;
    b.wildcard = W::prefix;
    b.textLowered = "other";
    EXPECT_EQ(a, b);
    // The hash has to ignore the same fields as the comparison. Otherwise the set below could keep
    // both equal tokens.
    EXPECT_EQ(std::hash<SentenceComponent>{}(a), std::hash<SentenceComponent>{}(b));
    // The same word, but one character further on, at 1 to 7 instead of 0 to 6.
    EXPECT_NE(a, SentenceWords(" Report").front());
    EXPECT_NE(a, SentenceWords("report").front());
    std::unordered_set<SentenceComponent> set{a, b};
    EXPECT_EQ(set.size(), 1u);
}

TEST(SentenceComponentCopy, ReplacesTextKeepsTheRest)
{
    // Gives "Work" at 2 to 6 with both the colon and the prefix mark set, so the copy has
    // something to keep.
    const auto token = SentenceWords(": Work*").front();
    const auto copy = token.copy("-Work");
    EXPECT_EQ(copy.textOriginalCase, "-Work");
    // The lowered text is derived again from the new text and not carried over.
    EXPECT_EQ(copy.textLowered, "-work");
    // The position still points at the source text, so its length of 4 no longer matches the five
    // characters of "-Work".
    EXPECT_EQ(copy.position, token.position);
    EXPECT_TRUE(copy.isAfterAColon);
    EXPECT_EQ(copy.wildcard, W::prefix);
}

TEST(SentenceComponentToString, WritesTokensBack)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // Writing back normalises the text. A colon moves up to the word before it, and stars are lost
    // because they live on as a mark and not in the text. Quotes and escapes are written only for
    // tokens that were quoted; an escaped quote in a bare word comes out without its backslash.
    const std::vector<Case> cases = {
        {"", ""},
        {"photos : date \"last week\"", "photos: date \"last week\""},
        {"*report", "report"},
        {": is video", ": is video"},
        {"say \\\"hi\\\"", "say \"hi\""},
        {"a b", "a b"},
        {"x \"say \\\"hi\\\" now\"", "x \"say \\\"hi\\\" now\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toString(SentenceWords(c.input)), c.expected) << c.input;
    // Round trip: the written text tokenizes to the same texts and flags.
    for (const std::string input : {"photos : date \"last week\"", "x \"a b\" : y", "a: b c",
                                    "\"a \\\"b\\\"\" : c", "\"two words\\\\\" : c\\", "\"\\\\\" \"\\\"\""}) {
        const auto tokens = SentenceWords(input);
        const auto again = SentenceWords(toString(tokens));
        // Guards the indexing below, which walks both lists in step.
        ASSERT_EQ(again.size(), tokens.size()) << input;
        // The colon mark is not compared, since it can change: "photos : date" is written as
        // "photos: date", where "photos" itself now counts as after the colon.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(again[i].textOriginalCase, tokens[i].textOriginalCase);
            EXPECT_EQ(again[i].wasInQuotes, tokens[i].wasInQuotes);
        }
    }
}

TEST(SentenceComponentCompare, MatchesPhrasePrefixes)
{
    struct Case {
        std::string input;
        std::string phrase;
        SentenceCompareResult expected;
    };
    // The number in a match is how many tokens of the input the phrase used up, not how many words
    // it has: the quoted "whole words" is one token and gives 1. The phrase must stand at the
    // start and be complete. An empty phrase matches with 0, which is different from no match.
    const std::vector<Case> cases = {
        {"whole words rest", "whole words", SentenceCompareResult::match(2)},
        {"\"whole words\" rest", "whole words", SentenceCompareResult::match(1)},
        {"whole", "whole words", SentenceCompareResult::noMatch()},
        {"", "", SentenceCompareResult::match(0)},
        {"", "x", SentenceCompareResult::noMatch()},
        {"Whole Words", "whole words", SentenceCompareResult::match(2)},
        {"words whole", "whole words", SentenceCompareResult::noMatch()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare(SentenceWords(c.input), SentenceWords(c.phrase)), c.expected)
            << c.input << " / " << c.phrase;
}

TEST(SentenceComponentRanges, SpansAndConvertsPositions)
{
    const std::string text = "\"big report\" 2021";
    const auto tokens = SentenceWords(text);
    // Tokens hold start and end, while ranges hold start and length: 1 to 11 becomes {1, 10}, and
    // 13 to 17 becomes {13, 4}.
    EXPECT_EQ(partLocationsToRanges(tokens, text), (std::vector<TextRange>{{1, 10}, {13, 4}}));
    // Starts at 0 although the first token starts at 1, because the opening quote of a quoted
    // token is taken in.
    EXPECT_EQ(NSRangeForAllParts(tokens), (TextRange{0, 17}));
    EXPECT_EQ(NSRangeForAllParts({}), std::nullopt);

    // "é" (2 bytes, 1 UTF-16 unit), "𝄞" (4 bytes, 2 units), "e" + combining acute (3 bytes, 2 units).
    const std::string mixed = "\xC3\xA9 \xF0\x9D\x84\x9E e\xCC\x81x";
    const auto parts = SentenceWords(mixed);
    ASSERT_EQ(parts.size(), 3u);
    // Characters are the default unit. The last word has two of them, since "e" and its accent
    // count as one.
    EXPECT_EQ(partLocationsToRanges(parts, mixed), (std::vector<TextRange>{{0, 1}, {2, 1}, {4, 2}}));
    EXPECT_EQ(partLocationsToRanges(parts, mixed, TextUnit::utf8Bytes),
              (std::vector<TextRange>{{0, 2}, {3, 4}, {8, 4}}));
    // The second word takes two units, so everything after it moves: the third starts at 2 + 2 + 1
    // = 5, with one unit each for "e", the accent and "x".
    EXPECT_EQ(partLocationsToRanges(parts, mixed, TextUnit::utf16Units),
              (std::vector<TextRange>{{0, 1}, {2, 2}, {5, 3}}));

    // Back from a text field's UTF-16 offsets: one inside a character counts as its end.
    const GraphemeOffsets offsets(mixed);
    EXPECT_EQ(offsets.length(TextUnit::utf16Units), 8);
    EXPECT_EQ(offsets.length(TextUnit::graphemes), 6);
    // Unit 3 falls in the middle of the character at index 2 and is rounded up to 3; unit 6 lies
    // between "e" and its accent and gives 5. An offset past the end, such as 99, is held at the
    // text's length of 6.
    const std::vector<std::pair<int, int>> utf16ToCharacter = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3},
                                                               {5, 4}, {6, 5}, {7, 5}, {8, 6}, {99, 6}};
    for (const auto& [unit, character] : utf16ToCharacter)
        EXPECT_EQ(offsets.graphemeIndex(unit, TextUnit::utf16Units), character) << unit;
}

} // namespace tarnivo

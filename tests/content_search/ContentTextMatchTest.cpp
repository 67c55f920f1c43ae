/*
 * Searches a text for words and cuts short snippets around what was found. The match call takes
 * the text and its options and returns, for each word, a list of byte ranges, or no value if the
 * text does not qualify. Those ranges are then turned into character ranges or into snippets. Both
 * searching and snippet making have a separate way for ASCII text, and two tests run the same
 * input through both ways and demand equal results.
 */
#include "content/search/ContentTextMatch.h"

#include <gtest/gtest.h>

namespace tarnivo {

namespace {

using ContentTextMatch::Options;

// The other options keep their defaults, so each test sets only the switch it is about.
Options words(std::vector<std::string> w)
{
    Options o;
    o.wordsOfInterest = std::move(w);
    return o;
}

struct Case {
    std::string text;
    Options options;
    bool matches;
};

} // namespace

TEST(ContentTextMatch, DecidesWhetherATextMatches)
{
    // Each variant changes one rule. With allWords every word must occur; without it one is
    // enough.
    auto whole = words({"cat"});
    whole.wholeWords = true;
    auto all = words({"cat", "dog"});
    all.allWords = true;
    auto sensitive = words({"Paris"});
    sensitive.caseSensitive = true;
    auto exclusion = words({"cat"});
    exclusion.wordsToExclude = {"dog"};
    // Copied from the exclusion case, so the two differ only in wholeWords. That switch applies to
    // excluded words too: "hotdog" does not exclude a text for "dog", but a separate "dog" does.
    auto wholeExclusion = exclusion;
    wholeExclusion.wholeWords = true;
    const std::vector<Case> cases = {
        {"a cat, sat", whole, true},
        {"(cat)", whole, true},
        {"cat sat", whole, true},
        {"cats sat", whole, false},
        {"cat+dog", whole, false}, // a symbol is no separator
        {"a cat here", all, false},
        {"a dog and a cat", all, true},
        {"a cat here", words({"cat", "dog"}), true},
        {"in Paris", sensitive, true},
        {"in paris", sensitive, false},
        {"in Pärís", sensitive, true}, // diacritics never count
        {"in PARIS", words({"paris"}), true},
        {"CAFÉ", words({"cafe"}), true},
        {"a cat and a dog", exclusion, false},
        {"a cat and a hotdog", wholeExclusion, true},
        {"a cat and a hotdog, dog", wholeExclusion, false},
        {"anything", words({""}), false},
        {"", words({"cat"}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentTextMatch::match(c.text, c.options).has_value(), c.matches) << c.text;
}

TEST(ContentTextMatch, RangesFirstMatchLimitAndSkip)
{
    // A word that was not found still has an entry, with an empty list, so looking it up does not
    // throw. Ranges are in bytes and leave out their end: the second "cat" covers bytes 8 to 10
    // and is given as {8, 11}.
    const auto found = ContentTextMatch::match("cat dog cat", words({"cat", "bird"}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->at("cat"), (std::vector<TextByteRange>{{0, 3}, {8, 11}}));
    EXPECT_TRUE(found->at("bird").empty());

    auto first = words({"cat"});
    first.stopAtFirstMatch = true;
    EXPECT_EQ(ContentTextMatch::match("cat cat", first)->at("cat").size(), 1u);

    // A callback that answers true ends the search with no result, even though the word is there.
    EXPECT_FALSE(ContentTextMatch::match("cat", words({"cat"}), [] { return true; }));
    // Occurrences never overlap.
    EXPECT_EQ(ContentTextMatch::match("aaaa", words({"aa"}))->at("aa").size(), 2u);
    // Ranges map back through folded characters.
    const std::string text = "Ärger über CAFÉS";
    // Bytes and characters differ here. "Ä" and "ü" take two bytes each, so the word starts at
    // byte 13 but at character 11. It ends before byte 18, because "É" takes two bytes as well,
    // yet it counts four characters. The character pair holds a start and a length, not an end.
    const auto cafe = ContentTextMatch::match(text, words({"cafe"}))->at("cafe").front();
    EXPECT_EQ(text.substr(cafe.begin, cafe.end - cafe.begin), "CAFÉ");
    EXPECT_EQ(ContentTextMatch::characterRanges(text, {cafe}),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{11, 4}}));
}

// ASCII text is searched as it stands, any other text through its folded copy: the words found and
// their ranges are the same either way (a trailing "é" sends the same text the other way).
TEST(ContentTextMatch, ASCIITextFindsWhatItsFoldedCopyFinds)
{
    std::vector<std::string> texts = {"Quasar quasarflux QUASARFLUX qUaSaRfLuX", "xq qx qq xx q", "zz", "abcabcab",
                                      "pedro pedrodro Pedro, PEDRO."};
    // Longer texts, searched in blocks: matches on both sides of every block edge, near the end, and
    // bytes that differ from a letter by its case bit only.
    for (const std::size_t shift : {0, 1, 14, 15, 16, 17, 30, 31, 32, 33, 47})
        texts.push_back(std::string(shift, '@') + "qUaSaRfLuX pedrodro " + std::string(shift % 7, 'q') +
                        "`PEDRO{ abcab ZZZ x" + std::string(40 - shift % 40, 'x') + "Pedro quasarflux");
    // "@p" guards the handling of case: "`" and "@" differ only in the bit that separates "P" from
    // "p", so a search that simply masked this bit would wrongly find "@p" in "`PEDRO{". The empty
    // word must find nothing either way.
    const std::string needles[] = {"quasarflux", "QuasarFlux", "q",     "qx",  "x",     "zz",   "zzz",
                                   "abcab",      "cab",        "pedro", "dro", "PEDRO", "café", "",
                                   "o{",         "@p",         "xp",    "flux"};
    for (const std::string& text : texts)
        for (const std::string& needle : needles)
            for (const bool caseSensitive : {false, true})
                for (const bool wholeWords : {false, true}) {
                    auto options = words({needle});
                    options.caseSensitive = caseSensitive;
                    options.wholeWords = wholeWords;
                    const auto ascii = ContentTextMatch::match(text, options);
                    // The suffix goes at the end, so earlier byte offsets do not move, and its
                    // blank keeps the last word a whole word. No needle matches within the suffix,
                    // so both results can be compared directly.
                    const auto folded = ContentTextMatch::match(text + " é", options);
                    ASSERT_EQ(ascii.has_value(), folded.has_value()) << text << " / " << needle;
                    if (ascii)
                        EXPECT_EQ(ascii->at(needle), folded->at(needle)) << text << " / " << needle;
                }
    // A word whose folded form is ASCII finds its plain spelling in ASCII text.
    EXPECT_EQ(ContentTextMatch::match("a CAFE here", words({"café"}))->at("café"),
              (std::vector<TextByteRange>{{2, 6}}));
    // All spellings are collected under the word as it was asked for, in text order.
    const auto cases = ContentTextMatch::match("Pedro pedro PEDRO", words({"pedro"}));
    EXPECT_EQ(cases->at("pedro"), (std::vector<TextByteRange>{{0, 5}, {6, 11}, {12, 17}}));
}

TEST(ContentTextMatch, Snippets)
{
    const std::string text = "first second\tthird\n\nfourth fifth";
    const auto at = text.find("fourth");
    // The second range ends exactly at the end of the text, which is the edge case for cutting the
    // window.
    const auto snippets = ContentTextMatch::summary(text, {{at, at + 6}, {text.size() - 5, text.size()}});
    ASSERT_EQ(snippets.size(), 2u);
    // The window's first word is dropped, blanks collapse.
    EXPECT_EQ(snippets[0].second, "\u2026second third fourth fifth\u2026");
    // A match at the very end gets its snippet too.
    EXPECT_EQ(snippets[1].second, "\u2026second third fourth fifth\u2026");
    // Without a blank the whole text counts as the first word and is dropped, leaving only the two
    // ellipses.
    EXPECT_EQ(ContentTextMatch::summary("nospaces", {{0, 2}}).front().second, "\u2026\u2026");
    EXPECT_TRUE(ContentTextMatch::summary("", {{0, 0}}).empty());
    const std::vector<TextByteRange> many(1500, TextByteRange{0, 1});
    // The number of snippets is limited: 1500 ranges give 1001 entries.
    EXPECT_EQ(ContentTextMatch::summary("a b", many).size(), 1001u);
}

TEST(ContentTextMatch, ASCIISnippetsAreTheSnippetsOfAnyText)
{
    // ASCII text counts its characters as bytes; every other text walks them.
    const std::string words = "alpha beta\tgamma  delta\r\nepsilon   zeta eta theta iota kappa lambda mu nu xi omicron "
                              "pi rho sigma tau upsilon phi chi psi omega ";
    std::string longText;
    for (int i = 0; i < 4; ++i)
        longText += words;
    const std::string texts[] = {words, longText, " \t lead", "trail \t ", "x", "  ", "one two"};
    for (const std::string& text : texts) {
        // Steps of seven bytes put the range inside words as well as on blanks; min keeps its end
        // within the text near the last bytes.
        for (std::size_t begin = 0; begin < text.size(); begin += 7) {
            const TextByteRange range{begin, std::min(text.size(), begin + 3)};
            std::string ascii, walked;
            ContentTextMatch::appendSnippet(ascii, text, range, true);
            // Passing false is valid for ASCII text too and merely takes the general way, which
            // makes it the reference for the shortcut.
            ContentTextMatch::appendSnippet(walked, text, range, false);
            EXPECT_EQ(ascii, walked) << text << " at " << begin;
            EXPECT_EQ(ascii.find("  "), std::string::npos) << ascii;
            EXPECT_EQ(ascii.find_first_of("\t\r\n"), std::string::npos) << ascii;
        }
    }
    // Blanks at the start do not count as a word: in "  lead word  " it is "lead" that gets
    // dropped. Blanks at the end vanish before the closing ellipsis.
    const std::pair<std::string, std::string> collapsed[] = {
        {"a  b\t\tc \n d", "\u2026b c d\u2026"},
        {"  lead word  ", "\u2026word\u2026"},
        {"one", "\u2026\u2026"},
        {"alpha beta gamma ", "\u2026beta gamma\u2026"},
        {"alpha beta", "\u2026beta\u2026"},
        {"alpha ", "\u2026\u2026"},
    };
    for (const auto& [text, snippet] : collapsed) {
        std::string made;
        ContentTextMatch::appendSnippet(made, text, {0, 1}, true);
        EXPECT_EQ(made, snippet) << text;
    }
    // The two blanks at the end of the prefix must survive: collapsing applies to the snippet, not
    // to what the string already held.
    std::string appended = "Line 2:  ";
    ContentTextMatch::appendSnippet(appended, "first second\tthird\n\nfourth fifth", {20, 26}, true);
    EXPECT_EQ(appended, "Line 2:  \u2026second third fourth fifth\u2026");
}

} // namespace tarnivo

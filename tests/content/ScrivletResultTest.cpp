#include <gtest/gtest.h>

#include "content/CharacterWalk.h"
#include "content/Scrivlet.h"
#include "content/ScrivletResult.h"

namespace tarnivo {
namespace {

using Page = ScrivletResult::Page;

ScrivletResult pagesOf(std::vector<std::string> texts, std::vector<std::string> recognised = {})
{
    ScrivletResult result;
    if (!texts.empty()) {
        result.text.emplace();
        for (auto& t : texts)
            result.text->push_back({t});
    }
    if (!recognised.empty()) {
        result.ocrText.emplace();
        for (auto& t : recognised)
            result.ocrText->push_back({t});
    }
    return result;
}

TEST(ScrivletResult, JoinsPagesAndLeavesRecognisedTextToUseOCR)
{
    auto onlyRecognised = pagesOf({}, {"a", "b"});
    EXPECT_EQ(onlyRecognised.allText(true), "a\nb");
    EXPECT_EQ(onlyRecognised.allText(false), std::nullopt);
    EXPECT_EQ(onlyRecognised.joinedText(false), "");
    EXPECT_EQ(pagesOf({"x"}, {"y"}).allText(true), "x\ny");
}

TEST(ScrivletResult, LocatorsNamePageAndLine)
{
    struct Case {
        ScrivletResult result;
        std::int64_t offset;
        std::string expected;
    };
    const auto three = pagesOf({"0123456789", "abcdefghij", "line one\nline two"});
    const Case cases[] = {
        {pagesOf({"one\ntwo"}), 0, "Line 1"},
        {pagesOf({"one\ntwo"}), 4, "Line 2"},
        {pagesOf({"one\r\ntwo\r\nthree"}), 9, "Line 3"}, // CR LF is one line break
        {three, 10, "Page 1, line 1"},                    // the joining line feed belongs to page 1
        {three, 11, "Page 2, line 1"},
        {three, 40, "Page 3, line 2"}, // past the end: the last page's last line
        {pagesOf({"é\nü\nx"}), 4, "Line 3"}, // characters, not bytes
        {ScrivletResult{}, 3, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result.locator(c.offset, false), c.expected) << c.offset;
}

TEST(ScrivletResult, CursorResumesAndStillAnswersBackwardLookups)
{
    const auto result = pagesOf({"a\nb\nc\nd", "e\nf"});
    const std::string joined = result.joinedText(false);
    ScrivletResult::LocatorCursor cursor;
    std::vector<std::string> forward;
    for (std::size_t at = 0; at < joined.size(); ++at)
        forward.push_back(result.locator(at, joined, false, &cursor));
    for (std::size_t at = 0; at < joined.size(); ++at)
        EXPECT_EQ(forward[at], result.locator(at, joined, false)) << at;
    // Back to an earlier position with the same cursor.
    EXPECT_EQ(result.locator(2, joined, false, &cursor), "Page 1, line 2");
}

// A one-page text is located by its line feeds: the same lines as the character walk finds, with a
// cursor and without, resuming and looking back.
TEST(ScrivletResult, OnePageByteLocatorsAgreeWithTheCharacterWalk)
{
    for (const std::string text : {"one\r\ntwo\nthree", "\u00E9t\u00E9\n\ncaf\u00E9\r\nx", "no line feed"}) {
        const auto result = pagesOf({text});
        ScrivletResult::LocatorCursor cursor;
        std::int64_t characters = 0;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                continue; // inside a character
            if (at > 0 && text[at - 1] == '\r' && text[at] == '\n')
                continue; // inside "\r\n"
            const std::string expected = result.locator(characters, false);
            EXPECT_EQ(result.locator(at, text, false, &cursor), expected) << text << " at " << at;
            EXPECT_EQ(result.locator(at, text, false), expected) << text << " at " << at;
            ++characters;
        }
        EXPECT_EQ(result.locator(std::size_t(0), text, false, &cursor), "Line 1");
        EXPECT_EQ(result.locator(text.size() + 5, text, false, &cursor), result.locator(characters + 5, false));
    }
}

// ASCII text is walked without ICU; a text that ends in "é" is walked with it, and both must find the
// same characters and line breaks in the ASCII part.
TEST(CharacterWalk, ASCIIWalksAsICUDoes)
{
    for (const std::string ascii : {"one\r\ntwo\nthree", "\r\r\n\n\r", "a\rb", "", "x\r\n", "\n\n1 2,3"}) {
        const std::string mixed = ascii + "\u00E9";
        CharacterWalk plain(ascii);
        CharacterWalk withICU(mixed);
        std::int64_t plainBreaks = 0, icuBreaks = 0;
        for (std::size_t at = 0; at < ascii.size();) {
            const std::size_t next = plain.advance(at, 1, &plainBreaks);
            EXPECT_EQ(next, withICU.advance(at, 1, &icuBreaks)) << ascii << " at " << at;
            at = next;
        }
        EXPECT_EQ(plainBreaks, icuBreaks) << ascii;
        EXPECT_EQ(plain.distance(0, ascii.size()), withICU.distance(0, ascii.size())) << ascii;
        // Walks of many characters at once, from every boundary, and distances between boundaries.
        for (std::size_t from = 0; from <= ascii.size(); from = from < ascii.size() ? plain.advance(from, 1) : from + 1) {
            // The ICU text goes on with its last character; the walks compare up to the ASCII text's end.
            for (std::int64_t count = 0;; ++count) {
                std::int64_t plainCount = 0, icuCount = 0;
                const std::size_t icuTo = withICU.advance(from, count, &icuCount);
                if (icuTo > ascii.size())
                    break;
                const std::size_t to = plain.advance(from, count, &plainCount);
                EXPECT_EQ(to, icuTo) << ascii << " from " << from << " by " << count;
                EXPECT_EQ(plainCount, icuCount) << ascii << " from " << from << " by " << count;
                EXPECT_EQ(plain.distance(from, to), withICU.distance(from, to)) << ascii << " from " << from;
            }
        }
    }
}

TEST(ScrivletResult, JSONLeavesOutAbsentListsAndRejectsWrongTypes)
{
    EXPECT_EQ(ScrivletResult{}.toJSON(), "{}");
    EXPECT_EQ(pagesOf({"a"}).toJSON(), R"({"text":[{"text":"a"}]})");
    const auto both = pagesOf({"a", "b"}, {"c"});
    EXPECT_EQ(ScrivletResult::fromJSON(both.toJSON()), both);

    struct Case {
        const char* json;
        std::optional<ScrivletResult> expected;
    };
    const Case cases[] = {
        {"{}", ScrivletResult{}},
        {R"({"ocrText":[{"text":"x","extra":1}],"other":true})", pagesOf({}, {"x"})},
        {R"({"text":null})", ScrivletResult{}},
        {R"({"text":"a"})", std::nullopt},
        {R"({"text":[{"text":3}]})", std::nullopt},
        {R"({"text":[{}]})", std::nullopt},
        {R"([1])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrivletResult::fromJSON(c.json), c.expected) << c.json;
}

// ASCII text is split without ICU: with a word of another script after it, the same text goes through
// ICU, and must give the same words before that one.
TEST(Scrivlet, WordsOfASCIITextAreTheWordsICUFinds)
{
    const std::string letters32(32, 'c');
    const std::string ascii[] = {
        "don't 'quoted' rock'n'roll o'",
        "1984 3.14 -42 1,000,000 v2.0 #1 $5 +1 50%",
        "line one\r\nline two\r\n\r\nend\rCR\n",
        "Tabs\tand\vvertical\fform feeds\x1f\x7f ASCII",
        "e-mail a@b.c path/to/file (x) [y] {z} <w> \"q\" `t` ~u~ ^v^ |p| \\b\\",
        letters32 + " " + letters32 + "c " + "..." + letters32 + "...",
        "", " \r\n ", "--- !!! ???",
    };
    const std::string other = "\u00E9t\u00E9";
    for (const auto& text : ascii) {
        auto expected = Scrivlet::wordsFromText(text);
        expected.push_back(other);
        EXPECT_EQ(Scrivlet::wordsFromText(text + " " + other), expected) << text;
    }
}

TEST(Scrivlet, WordsFromTextSplitsLowersTrimsAndDropsLongWords)
{
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const std::string letters33(33, 'a');
    const std::string letters32(32, 'b');
    const Case cases[] = {
        {"Hello hello, HELLO!", {"hello", "hello", "hello"}},
        {"well-known don't (quoted) 1984", {"well-known", "don't", "quoted", "1984"}},
        {letters33 + " " + letters32, {letters32}},
        {"... -- !!", {}},
        {"tab\there\u00A0nbsp\ncontrol\x01" "char\uE000private", {"tab", "here", "nbsp", "control", "char", "private"}},
        {"\u00C9T\u00C9 caf\u00E9\u0301", {"\u00E9t\u00E9", "caf\u00E9\u0301"}},
        {"(" + letters32 + ") \"" + letters33 + "\"", {letters32}},
        {"one\r\ntwo\x7fthree\vfour\x1f_five_", {"one", "two", "three", "four", "five"}},
        {"(" + letters32 + ") caf\u00E9 \"" + letters33 + "\"", {letters32, "caf\u00E9"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scrivlet::wordsFromText(c.text), c.words) << c.text;
}

} // namespace
} // namespace tarnivo

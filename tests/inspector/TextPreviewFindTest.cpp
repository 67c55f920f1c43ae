/*
 * Checks the text side of a preview's find bar with plain tables of input and expected result.
 * Text is cleaned and tested for long runs without white space by static functions, and the search
 * returns ranges as start and length in UTF-16 units. An instance then holds the ranges of one
 * search, steps through them and words the status.
 */
#include "inspector/TextPreviewFind.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using Range = TextPreviewFind::Range;

TEST(TextPreviewFind, CleaningKeepsAtMostOneBlankLine)
{
    const struct {
        std::string input, shown;
    } cases[] = {
        {"a\n\n\n\nb", "a\n\nb"},
        {"a\r\n\r\n\r\nb", "a\r\n\r\n\r\nb"}, // CR LF is one character, not a line feed
        {"a\n\n x\n\n\nb", "a\n\n x\n\nb"},
        {"un\xf4\x8f\xbf\xbe" "assigned", "unassigned"}, // U+10FFFE, a noncharacter
        {"caf\u00e9 \U0001F600", "caf\u00e9 \U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextPreviewFind::cleanupText(c.input), c.shown) << c.input;
}

TEST(TextPreviewFind, LongRunsWithoutWhiteSpaceAreFound)
{
    // The limit itself still passes: only limit + 1 bytes count as long. A space or a line feed
    // starts the count again, while zero bytes count like letters.
    const std::size_t limit = TextPreviewFind::unbrokenRunBytes;
    const struct {
        std::string text;
        bool found;
    } cases[] = {
        {"", false},
        {std::string(limit, 'a'), false},
        {std::string(limit + 1, 'a'), true},
        {std::string(limit, 'a') + " " + std::string(limit, 'b') + "\n" + std::string(limit, 'c'), false},
        {"start\n" + std::string(limit + 1, '\0'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextPreviewFind::hasLongUnbrokenRun(c.text), c.found) << c.text.size();
}

// Case is ignored, matches of one word don't overlap, and an empty word finds nothing. In the
// emoji row the match starts at 2 units + 1 space + "the " = 7.
TEST(TextPreviewFind, MatchesPerWordInUTF16UnitsBetweenCharacters)
{
    const struct {
        std::string text;
        std::vector<std::string> words;
        std::vector<Range> matches;
    } cases[] = {
        // Each word's matches in turn, not sorted by place.
        {"Dog cat dog", {"cat", "dog"}, {{4, 3}, {0, 3}, {8, 3}}},
        // An emoji takes two units; the match after it is where the text view shows it.
        {"\U0001F600 the word", {"WORD"}, {{7, 4}}},
        // "e" before a combining accent is half a character: no match there.
        {"cafe\u0301 cafe", {"cafe"}, {{6, 4}}},
        {"aaaa", {"aa"}, {{0, 2}, {2, 2}}},
        {"nothing", {"missing", ""}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextPreviewFind::search(c.text, c.words), c.matches) << c.text;
    EXPECT_EQ(TextPreviewFind::fieldWords("  cat   dog "), (std::vector<std::string>{"cat", "dog"}));
}

TEST(TextPreviewFind, StepsRoundAtBothEndsAndCountsInTheStatus)
{
    TextPreviewFind find;
    EXPECT_EQ(find.statusText(), "");
    // The percentage is the start of the current match over the length given: 4 of 10 is 40%, and
    // 8 of 10 is 80%.
    find.searched({{4, 3}, {0, 3}, {8, 3}}, 10);
    EXPECT_EQ(find.statusText(), "1/3 40%");
    // Backward from the first match wraps to the last.
    find.move(TextPreviewFind::Direction::backward);
    EXPECT_EQ(find.current(), (Range{8, 3}));
    EXPECT_EQ(find.statusText(), "3/3 80%");
    find.move(TextPreviewFind::Direction::forward);
    EXPECT_EQ(find.current(), (Range{4, 3}));
    find.move(TextPreviewFind::Direction::forward);
    EXPECT_EQ(find.current(), (Range{0, 3})) << "the next word's match, though it stands earlier";

    // With no matches and length 0 there is nothing to step to or to divide by, so the status
    // stays empty.
    find.searched({}, 0);
    EXPECT_FALSE(find.current());
    find.move(TextPreviewFind::Direction::forward);
    EXPECT_EQ(find.statusText(), "");
}

} // namespace
} // namespace tarnivo

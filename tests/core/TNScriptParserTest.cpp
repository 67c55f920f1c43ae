/*
 * Runs script text through the parser and compares the commands, errors and log texts that come
 * out. Tests of good scripts share one helper that unwraps the result, while the test of refused
 * scripts calls the parser itself to look at the error. The later tests take commands, parsed or
 * built by hand, and check their log texts and the row arithmetic of scrolling.
 */
#include "core/TNScriptParser.h"

#include <limits>

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using C = TNScriptCommand;
using Kind = TNScriptParseError::Kind;

// Reports a refused script as a test failure, then returns an empty list, so callers never read
// the value of a failed result. The ASSERT macros can't be used here: they return without a value.
std::vector<C> parsed(std::string_view text)
{
    auto result = TNScriptParser::parse(text);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().description());
    return result.ok() ? *result : std::vector<C>{};
}

// Each line is a script of its own and must give exactly one command, since whole lists are
// compared. StopSearch and DumpVisibleRows ignore what follows the word. ExportResults takes a
// format only from a word after the closing quote: "/tmp/rows text" is all path, and the ending
// .csv sets no format.
TEST(TNScriptParser, EveryCommandWordWithItsArgument)
{
    const auto id = *Uuid::fromString("0f8e4a9c-1b2d-4e3f-8a7b-6c5d4e3f2a1b");
    const struct {
        std::string_view line;
        C::Step step;
    } cases[] = {
        {"rebuildCache 0F8E4A9C-1B2D-4E3F-8A7B-6C5D4E3F2A1B", C::rebuildCache{id}},
        {"Sleep 0.25", C::sleep{0.25}},
        {"Sleep -1e1", C::sleep{-10}},
        {"Search \"report 2024\"", C::search{"report 2024"}},
        {R"(Search "say \"hi\"")", C::search{"say \"hi\""}},
        {"Search \"\"", C::search{""}},
        {"SetLocation \"Home\"", C::setLocation{"Home"}},
        {"ScrollResults -9223372036854775808", C::scrollResults{std::numeric_limits<std::int64_t>::min()}},
        {"ScrollResults +12", C::scrollResults{12}},
        {"StopSearch now please", C::stopSearch{}},
        {"WaitForSearchIdle", C::waitForSearchIdle{60}},
        {"WaitForSearchIdle 2.5", C::waitForSearchIdle{2.5}},
        {"SetSortColumn lastAccessDate", C::setSortColumn{"lastAccessDate"}},
        {"DumpVisibleRows whatever", C::dumpVisibleRows{}},
        {"SetViewStyle automatic", C::setViewStyle{Preferences::ResultsViewStyle::automatically}},
        {"\t  SetViewStyle   list  ", C::setViewStyle{Preferences::ResultsViewStyle::list}},
        {"ExportResults \"/tmp/my \\\"rows\\\".csv\"", C::exportResults{"/tmp/my \"rows\".csv"}},
        {"ExportResults \"/tmp/rows text\"", C::exportResults{"/tmp/rows text"}},
        {"ExportResults \"/tmp/my rows.txt\"  text", C::exportResults{"/tmp/my rows.txt", "text"}},
        {"ExportResults \"/tmp/rows.csv\"\tcsv", C::exportResults{"/tmp/rows.csv", "csv"}},
        {"BrowseRow \"needle box\"", C::browseRow{"needle box"}},
        {"OpenRowInWindow \"Projects\"", C::openRowInWindow{"Projects"}},
        {"ClickPathBar \"home\"", C::clickPathBar{"home"}},
        {"WaitForRow \"new.txt\"", C::waitForRow{"new.txt"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.line), std::vector<C>{C{c.step}}) << c.line;
}

TEST(TNScriptParser, RefusedLinesNameTheirLineAndText)
{
    const struct {
        std::string_view script;
        TNScriptParseError error;
    } cases[] = {
        {"Sleep 1\nStopSearch\nJump 3\n", {Kind::unknownCommand, 3, "Jump"}},
        {"sleep 1", {Kind::unknownCommand, 1, "sleep"}},
        {"Sleep\t1", {Kind::unknownCommand, 1, "Sleep\t1"}},
        {"Sleep", {Kind::syntax, 1, "Sleep"}},
        {"Sleep 1s", {Kind::syntax, 1, "Sleep 1s"}},
        // Times that can never pass.
        {"Sleep inf", {Kind::syntax, 1, "Sleep inf"}},
        {"Sleep nan", {Kind::syntax, 1, "Sleep nan"}},
        {"WaitForSearchIdle 1e999", {Kind::syntax, 1, "WaitForSearchIdle 1e999"}},
        {"ScrollResults 9223372036854775808", {Kind::syntax, 1, "ScrollResults 9223372036854775808"}},
        {"ScrollResults 1.5", {Kind::syntax, 1, "ScrollResults 1.5"}},
        {"ScrollResults -", {Kind::syntax, 1, "ScrollResults -"}},
        {"Search report", {Kind::syntax, 1, "Search report"}},
        {"Search \"", {Kind::syntax, 1, "Search \""}},
        // The comment cuts the closing quote away.
        {"Search \"http://x\"", {Kind::syntax, 1, "Search \"http:"}},
        {"SetSortColumn Name", {Kind::syntax, 1, "SetSortColumn Name"}},
        {"SetViewStyle automatically", {Kind::syntax, 1, "SetViewStyle automatically"}},
        {"ExportResults /tmp/rows.csv", {Kind::syntax, 1, "ExportResults /tmp/rows.csv"}},
        {"ExportResults \"/tmp/rows\" pdf", {Kind::syntax, 1, "ExportResults \"/tmp/rows\" pdf"}},
        {"ExportResults \"/tmp/rows\" Text", {Kind::syntax, 1, "ExportResults \"/tmp/rows\" Text"}},
        {"ExportResults text", {Kind::syntax, 1, "ExportResults text"}},
        {"rebuildCache 1234", {Kind::syntax, 1, "rebuildCache 1234"}},
        // CR LF ends two lines: editor line 2 is line 3.
        {"StopSearch\r\nJump\r\n", {Kind::unknownCommand, 3, "Jump"}},
        {"StopSearch\u2028Jump", {Kind::unknownCommand, 2, "Jump"}},
    };
    for (const auto& c : cases) {
        auto result = TNScriptParser::parse(c.script);
        // Ends the test if a script was accepted, as the next check reads an error that only a
        // refused one has.
        ASSERT_FALSE(result.ok()) << c.script;
        EXPECT_EQ(result.error(), c.error) << c.script;
    }
}

// A comment is cut before the command word is looked up, so //Jump is no unknown command. U+3000,
// the ideographic space, is trimmed from both ends of a line like an ASCII space.
TEST(TNScriptParser, CommentsAndBlankLinesAreSkippedButCounted)
{
    auto commands = parsed("// set-up\n\n   \nStopSearch // stop first\n\u3000Sleep 1\u3000\n//Jump\n");
    EXPECT_EQ(commands, (std::vector<C>{C{C::stopSearch{}}, C{C::sleep{1}}}));
    EXPECT_TRUE(parsed("").empty());
}

TEST(TNScriptParser, ErrorDescriptions)
{
    EXPECT_EQ((TNScriptParseError{Kind::syntax, 4, "Sleep x"}).description(),
              "line 4: can't parse \"Sleep x\"");
    EXPECT_EQ((TNScriptParseError{Kind::unknownCommand, 3, "Jump"}).description(),
              "line 3: unknown command \"Jump\"");
}

// Seconds are logged with at least one decimal, so 1 gives 1.0 and 0.25 stays, and quotes inside a
// text lose their script backslashes. Where nullopt is expected, logText() gives no entry; for
// rebuildCache the text comes from rebuildCacheText(), which also takes a name, or nullopt when no
// cache has the id.
TEST(TNScriptCommand, StepEntries)
{
    const auto id = *Uuid::fromString("0f8e4a9c-1b2d-4e3f-8a7b-6c5d4e3f2a1b");
    const struct {
        std::string_view line;
        std::optional<std::string> entry;
    } cases[] = {
        {"Sleep 1", "TARNIVO_SCRIPT: sleep 1.0"},
        {"Sleep 0.25", "TARNIVO_SCRIPT: sleep 0.25"},
        {"Search \"a \\\"b\\\"\"", "TARNIVO_SCRIPT: search \"a \"b\"\""},
        {"SetLocation \"Home\"", "TARNIVO_SCRIPT: setLocation \"Home\""},
        {"ScrollResults -3", "TARNIVO_SCRIPT: scrollResults -3"},
        {"StopSearch x", "TARNIVO_SCRIPT: stopSearch"},
        {"WaitForSearchIdle", "TARNIVO_SCRIPT: waitForSearchIdle (timeout 60.0s)"},
        {"SetSortColumn modDate", "TARNIVO_SCRIPT: setSortColumn modDate"},
        {"SetViewStyle automatic", "TARNIVO_SCRIPT: setViewStyle automatically"},
        {"ExportResults \"/tmp/rows.csv\"", "TARNIVO_SCRIPT: exportResults \"/tmp/rows.csv\""},
        {"ExportResults \"/tmp/rows.txt\" text", "TARNIVO_SCRIPT: exportResults \"/tmp/rows.txt\" text"},
        {"DumpVisibleRows", std::nullopt},
        {"WaitForRow \"new.txt\"", "TARNIVO_SCRIPT: waitForRow \"new.txt\""},
        {"rebuildCache 0f8e4a9c-1b2d-4e3f-8a7b-6c5d4e3f2a1b", std::nullopt},
    };
    for (const auto& c : cases) {
        auto commands = parsed(c.line);
        // Indexing an empty list is undefined, so a line that failed to parse must end the test
        // here.
        ASSERT_EQ(commands.size(), 1u) << c.line;
        EXPECT_EQ(commands[0].logText(), c.entry) << c.line;
    }
    EXPECT_EQ(C{C::dumpVisibleRows{}}.noWindowText(),
              "TARNIVO_SCRIPT: dumpVisibleRows — no query window available");
    EXPECT_FALSE(C{C::sleep{1}}.needsWindow());
    EXPECT_TRUE(C{C::stopSearch{}}.needsWindow());
    EXPECT_EQ(C::rebuildCacheText(id, std::nullopt),
              "TARNIVO_SCRIPT: rebuildCache 0F8E4A9C-1B2D-4E3F-8A7B-6C5D4E3F2A1B — no cache with that id");
    EXPECT_EQ(C::rebuildCacheText(id, "Home"),
              "TARNIVO_SCRIPT: rebuildCache 0F8E4A9C-1B2D-4E3F-8A7B-6C5D4E3F2A1B (Home)");
}

// The target is first plus rows, held between 0 and count - 1: 10 + 5 gives 15, 10 - 50 gives 0,
// and 10 + 500 gives 99 of 100 rows. A plain sum of 90 and the largest 64-bit value would
// overflow, which is undefined for signed integers. With no rows there is no target.
TEST(TNScriptCommand, ScrollTargetClampsAndSaturates)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t first, rows, count;
        std::optional<std::int64_t> target;
    } cases[] = {
        {10, 5, 100, 15},   {10, -50, 100, 0}, {10, 500, 100, 99},
        {90, max, 100, 99}, {90, min, 100, 0}, {0, 3, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrollTargetRow(c.first, c.rows, c.count), c.target) << c.first << " + " << c.rows;
}

} // namespace
} // namespace tarnivo

/*
 * Tests how a typed query becomes a tree of and, or and not, and how that tree is matched against
 * file names. `SentenceComponent::parseWords` splits the text and `BooleanExpr::parseUnified`
 * builds the tree. Tests then compare its `description`, which shows the grouping, or match names
 * under an `EvalContext` that carries the options and callbacks. Words after a colon can stand for
 * commands, whose verdicts come from the context and not from the name.
 */
#include "query/BooleanExpr.h"
#include "query/QueryNameMatcher.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

// Words only: nothing recognised, no command operands.
BooleanExpr wordsOnly(std::string_view text)
{
    return BooleanExpr::parseUnified(SentenceComponent::parseWords(text, std::nullopt, true), nullptr,
                                     nullptr);
}

EvalContext plainContext()
{
    EvalContext ctx;
    // The context has to bring its own way to split a name into words; the option flags keep their
    // defaults until a test sets them.
    ctx.splitWholeWords = &QueryNameMatcher::wholeWordsFromFileName;
    return ctx;
}

TEST(BooleanExpr, Shapes)
{
    // Neighbouring words are joined by "and", which binds tighter than "or". Only the upper-case
    // NOT is an operator, while "or" works in both cases. Half-typed queries still give a tree: a
    // dangling "or" or "-" is dropped, a missing ")" is taken as standing at the end, and a stray
    // ")" ends the query, so "a ) b" keeps only "a".
    const std::pair<const char*, const char*> cases[] = {
        {"NOT a b", "((not a) and b)"},
        {"a ) b", "a"},
        {"a b or c", "((a and b) or c)"},
        {"a b OR c", "((a and b) or c)"},
        {"not a", "(not and a)"},
        {"-work", "(not work)"},
        {"holiday -work", "(holiday and (not work))"},
        {"-", "empty"},
        {"a -", "a"},
        {"a or", "a"},
        {"(a or b) c", "((a or b) and c)"},
        {"(a or b", "(a or b)"},
        {"invoice (2023 OR 2024)", "(invoice and (2023 or 2024))"},
        {"NOT NOT a", "(not (not a))"},
        {"\"big report\" x", "(big report and x)"},
        {"report*", "report*"},
        {"", "empty"},
    };
    for (const auto& [text, shape] : cases)
        EXPECT_EQ(wordsOnly(text).description(), shape) << text;
}

TEST(BooleanExpr, ColonAndCommandOperands)
{
    // "tag red" after the colon stands for command 0.
    const auto parse = [](std::string_view text) {
        const SentenceComponents parts = SentenceComponent::parseWords(text, std::nullopt, true);
        // Says which words belong to a command; the second callback below says to which one. "tag"
        // and "red" both answer 0 and yet give a single `cmd0` leaf, so words in a row for the
        // same command are merged.
        const auto isCommandWord = [](const SentenceComponent& t) {
            return t.isAfterAColon && (t.textLowered == "tag" || t.textLowered == "red");
        };
        return BooleanExpr::parseUnified(parts, isCommandWord,
                                         [&](const SentenceComponent& t) -> std::optional<int> {
                                             return isCommandWord(t) ? std::optional<int>(0) : std::nullopt;
                                         });
    };
    // An "OR" left open before the colon reaches across it. Without one, as in the next case,
    // everything before the colon is grouped first and then joined to the command by "and".
    EXPECT_EQ(parse("screenshot OR : tag red").description(), "(screenshot or cmd0)");
    EXPECT_EQ(parse("invoice OR receipt : tag red").description(), "((invoice or receipt) and cmd0)");
    EXPECT_EQ(parse(": tag red").description(), "cmd0");
    EXPECT_EQ(parse("a : NOT tag red").description(), "(a and (not cmd0))");
    // An unrecognised plain word after the colon takes no part; a quoted one is an operand.
    EXPECT_EQ(parse("a : junk").description(), "a");
    EXPECT_EQ(parse("a : \"junk\"").description(), "(a and junk)");

    const BooleanExpr e = parse("screenshot OR : tag red");
    EXPECT_TRUE(e.hasCommandUnderOr());
    EXPECT_TRUE(e.hasCommandLeafUnderOr({0}));
    // The argument picks the commands asked about; the tree holds command 0 only.
    EXPECT_FALSE(e.hasCommandLeafUnderOr({1}));
    EXPECT_EQ(e.commandLeafIndices(), std::set<int>{0});
    EXPECT_FALSE(parse("a b : tag red").hasCommandUnderOr());
    // The command alone needs no open universe when 0 is in the set, but does when the set is
    // empty. With "screenshot or" in front it does even with 0 in the set, because a name can
    // match through the word without the command.
    EXPECT_TRUE(e.needsOpenUniverse({0}));
    EXPECT_FALSE(parse(": tag red").needsOpenUniverse({0}));
    EXPECT_TRUE(parse(": tag red").needsOpenUniverse({}));

    EvalContext ctx = plainContext();
    // With the command always refused, only the word can make a name match.
    ctx.evaluateCommand = [](int) { return false; };
    EXPECT_TRUE(e.matches("screenshot 1.png", ctx));
    EXPECT_FALSE(e.matches("photo.png", ctx));
    ctx.evaluateCommand = nullptr; // a command leaf counts as matched without verdicts
    EXPECT_TRUE(e.matches("photo.png", ctx));
}

TEST(BooleanExpr, WordMatching)
{
    // The flags act independently: with case sensitive and accents ignored, "Cafe" matches
    // "Café.txt" but not "café.txt".
    struct Case {
        const char* query;
        const char* name;
        bool caseSensitive, wholeWords, diacriticInsensitive;
        bool expected;
    };
    // Words end at spaces, hyphens, underscores and dots, so "2023" is a whole word in
    // "report_2023.txt". A star ties the query to a word's edge even without the whole-word
    // option: "rep*" finds "my report.pdf" but not "myreport.pdf", and "*port" finds "report.pdf"
    // but not "portal.pdf".
    const Case cases[] = {
        {"report", "Annual Report.pdf", false, false, false, true},
        {"Report", "Report 2023.pdf", true, false, false, true},
        {"Report", "report 2023.pdf", true, false, false, false},
        {"port", "report.pdf", false, false, false, true},
        {"port", "report.pdf", false, true, false, false},
        {"port", "port 8080.txt", false, true, false, true},
        {"report", "report-2023.txt", false, true, false, true},
        {"report", "myreport.doc", false, true, false, false},
        {"2023", "report_2023.txt", false, true, false, true},
        {"cafe", "Café.txt", false, false, false, false},
        {"cafe", "Café.txt", false, false, true, true},
        {"Cafe", "café.txt", true, false, true, false},
        {"Cafe", "Café.txt", true, false, true, true},
        {"rep*", "report.pdf", false, true, false, true},
        {"rep*", "my report.pdf", false, false, false, true},
        {"rep*", "myreport.pdf", false, false, false, false},
        {"*pdf", "report.pdf", false, false, false, true},
        {"*port", "report.pdf", false, false, false, true},
        {"*port", "portal.pdf", false, false, false, false},
        {"*port", "re-port.pdf", false, false, false, true},
        // Lowered names: ASCII ones byte by byte, others as the root locale lowers them.
        {"report", "ANNUAL_REPORT.PDF", false, false, false, true},
        {"report", "rrepor", false, false, false, false},
        {"x[y", "X[Y@Z.txt", false, false, false, true}, // the bytes beside "A" and "Z" stay as they are
        {"x{y", "X[Y@Z.txt", false, false, false, false},
        {"y`z", "X[Y@Z.txt", false, false, false, false},
        {"repport", "rrepport", false, false, false, true},
        {"key", "\u212Aey.txt", false, false, false, true}, // the Kelvin sign lowers to "k"
        {"caf\u00e9", "CAFE.txt", false, false, false, false},
        {"\u00e9t\u00e9", "\u00c9T\u00c9.txt", false, false, false, true},
    };
    // The rows with brackets guard the range check in lowering: "[" and "{" differ by the same
    // single bit as "A" and "a", as do "@" and the backtick, so setting that bit on every byte
    // would make them match. "rrepor" ends inside a partial match, and "rrepport" needs the search
    // to start again at the second "r".
    for (const Case& c : cases) {
        EvalContext ctx = plainContext();
        ctx.caseSensitive = c.caseSensitive;
        ctx.wholeWords = c.wholeWords;
        ctx.diacriticInsensitive = c.diacriticInsensitive;
        EXPECT_EQ(wordsOnly(c.query).matches(c.name, ctx), c.expected) << c.query << " / " << c.name;
    }
}

TEST(BooleanExpr, ExactNameCollapse)
{
    // An exact name is compared as a whole, so words joined by "and" have to become one phrase
    // first; two separate leaves could never both equal the name.
    const BooleanExpr exact = wordsOnly("annual report").collapsedForExact();
    EXPECT_EQ(exact.description(), "annual report");
    EvalContext ctx = plainContext();
    ctx.exactName = true;
    EXPECT_TRUE(exact.matches("Annual Report", ctx));
    // The extension is part of the name. Case is still ignored, and for a path only the last
    // component counts, as the lines around this one show.
    EXPECT_FALSE(exact.matches("annual report.pdf", ctx));
    EXPECT_TRUE(exact.matches("/x/y/annual report", ctx));
    EXPECT_TRUE(wordsOnly("notes").matches("notes", ctx));
    EXPECT_FALSE(wordsOnly("notes").matches("my notes", ctx));
    // Only the run of "and" words is merged; "or" keeps its two sides, each of which is an exact
    // name by itself.
    EXPECT_EQ(wordsOnly("a or b c").collapsedForExact().description(), "(a or b c)");
}

TEST(BooleanExpr, HugeAndDeepQueriesStayBounded)
{
    std::string deep;
    for (int i = 0; i < 400; ++i)
        deep += "( NOT ";
    deep += "x";
    // 32 parentheses and 32 NOTs take part; the deeper ones are dropped.
    const BooleanExpr e = wordsOnly(deep);
    // 32 is even, so the NOTs that are kept cancel out and the tree means plain "x". An odd limit
    // would swap the two results here.
    EXPECT_TRUE(e.matches("x", plainContext()));
    EXPECT_FALSE(e.matches("y", plainContext()));
    // A parser that recurses once per parenthesis without a limit would use up the stack on 100000
    // of them.
    EXPECT_NO_THROW(wordsOnly(std::string(100000, '(') + "x"));

    std::string many;
    for (int i = 0; i < 50000; ++i)
        many += "w" + std::to_string(i) + " ";
    // A tree nested one level per word could be as deep as the query is long, so matching and the
    // walk for commands must both cope with its depth. The name holds the first three words only
    // and must fail on a later one.
    const BooleanExpr chain = wordsOnly(many);
    EXPECT_FALSE(chain.matches("w0 w1 w2", plainContext()));
    EXPECT_FALSE(chain.hasCommandUnderOr());
    // Within the limits nothing changes.
    EXPECT_EQ(wordsOnly("((a or b) NOT c)").description(), "((a or b) and (not c))");
}

TEST(BooleanExpr, EmptyMatchesEverything)
{
    // A query without operands, such as "" or "-" above, filters nothing out.
    EXPECT_TRUE(BooleanExpr().matches("anything", plainContext()));
}

} // namespace
} // namespace tarnivo

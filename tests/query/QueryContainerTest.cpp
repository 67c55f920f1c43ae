/*
 * Each test turns query text into a QueryContainer and checks what the parse yields: name words,
 * commands, the boolean expression, leftover words and search arguments. The parse then feeds
 * QueryNameMatcher, which judges file names, QueryStyling, which maps words to text ranges, or
 * SearchQuery, which pairs it with a location. Tests built on QueryFixture use scripted commands,
 * and extra ones have to be pushed into the recogniser before the text is parsed. Tests that need
 * the shipped templates use a context without a makeCommands function. Expected expression strings
 * write a command as "cmd" plus its index in commandsFoundInQuery().
 */
#include "query/QueryContainer.h"
#include "query/QueryStyling.h"

#include "query/NotIncludingWords.h"
#include "query/SizeCommand.h"
#include "query/WildcardWords.h"
#include "tests/query/DateTestSupport.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarnivo {
namespace {

using testing::QueryFixture;
using testing::ScriptedCommand;
using testing::ScriptedRoleCommand;
using Words = std::vector<std::string>;

// Keeps the token order and the case as typed, so expectations can be written as plain word lists;
// no tokens give an empty list.
std::vector<std::string> texts(const SentenceComponents& tokens)
{
    std::vector<std::string> out;
    for (const auto& t : tokens)
        out.push_back(t.textOriginalCase);
    return out;
}

TEST(QueryContainer, OrGroupsIgnoreParentheses)
{
    QueryFixture f;
    const QueryContainer q = f.parse("invoice (2023 OR 2024) : is pdf");
    EXPECT_EQ(q.searchWords(), (Words{"invoice", "2023", "2024"}));
    // The flat groups are cut at "OR" alone: "invoice 2023" on one side, "2024" on the other. Only
    // the boolean expression below honours the parentheses and requires "invoice" with either
    // year, so the two views must not be used interchangeably.
    EXPECT_EQ(q.orStringGroups(), (std::vector<Words>{{"invoice", "2023"}, {"2024"}}));
    EXPECT_EQ(texts(q.structuralParenWords()), (Words{"(", ")"}));
    EXPECT_TRUE(q.includesORStatement());
    EXPECT_EQ(q.booleanExpr().description(), "((invoice and (2023 or 2024)) and cmd0)");
    EXPECT_FALSE(q.isORCommandSearch());
}

TEST(QueryContainer, OrCommandSearch)
{
    QueryFixture f;
    const QueryContainer q = f.parse("screenshot OR : tag red");
    // The "OR" stands last before the colon, so it joins the name word to the command instead of
    // joining two name words.
    EXPECT_TRUE(q.isORCommandSearch());
    EXPECT_EQ(q.orStringGroups(), (std::vector<Words>{{"screenshot"}}));
    EXPECT_EQ(q.booleanExpr().description(), "(screenshot or cmd0)");
    EXPECT_TRUE(q.booleanExprUsesCommandOr());
    // A name without "screenshot" still has to pass this early test, because cmd0 may accept the
    // item on other grounds. Rejecting it here would lose results of the command side.
    EXPECT_TRUE(QueryNameMatcher(q, false).isPossibleMatch("anything.png", false));
    EXPECT_TRUE(q.commandIsHandledByBooleanTree(*q.commandsFoundInQuery()[0], 0));

    // Here "OR" joins two name words and the command is a further condition on both. The name
    // alone can therefore rule an item out: "bird.png" contains neither word, while "dog.png"
    // satisfies one side.
    const QueryContainer words = f.parse("cat OR dog : is image");
    EXPECT_FALSE(words.isORCommandSearch());
    EXPECT_FALSE(words.booleanExprUsesCommandOr());
    EXPECT_FALSE(QueryNameMatcher(words, false).isPossibleMatch("bird.png", false));
    EXPECT_TRUE(QueryNameMatcher(words, false).isPossibleMatch("dog.png", false));
    // A trailing "or" with no command operand after it is dropped from the expression.
    const QueryContainer flagOnly = f.parse("screenshot OR : case sensitive");
    // The expression shrinks to the single word, yet the query still counts as an OR-command
    // search. The possible-match test follows that flag and not the expression, so it lets any
    // name through.
    EXPECT_EQ(flagOnly.booleanExpr().description(), "screenshot");
    EXPECT_TRUE(flagOnly.isORCommandSearch());
    EXPECT_TRUE(QueryNameMatcher(flagOnly, false).isPossibleMatch("anything.png", false));
    // A word nothing recognised ends searchWordParts, so no OR-command search.
    EXPECT_FALSE(f.parse("screenshot OR : junk").isORCommandSearch());
}

TEST(QueryContainer, MinusWordsBecomeTheLastCommand)
{
    QueryFixture f;
    const QueryContainer q = f.parse("holiday -work : is video");
    // One command comes from "is video" and one is made from the minus word. The minus command
    // sits at the back, which is why it is read with back() and has index 1 in the tree check
    // further down.
    ASSERT_EQ(q.commandsFoundInQuery().size(), 2u);
    auto minus = std::dynamic_pointer_cast<NotIncludingWords>(q.commandsFoundInQuery().back());
    ASSERT_TRUE(minus);
    // The command keeps the leading "-" in its raw words, while searchWordsWithMinusString() gives
    // the word without it. The name words hold neither form.
    EXPECT_EQ(minus->rawWords(), (Words{"-work"}));
    EXPECT_EQ(q.searchWords(), (Words{"holiday"}));
    EXPECT_EQ(q.searchWordsWithMinusString(), "work");
    // The minus word enters the expression as "(not work)" and not as "cmd1". The tree thus
    // settles it by name, and commandIsHandledByBooleanTree reports true for the command so that
    // it need not be applied separately.
    EXPECT_EQ(q.booleanExpr().description(), "((holiday and (not work)) and cmd0)");
    EXPECT_FALSE(
        QueryNameMatcher(q, false).fsItemNameStringIncludesWordsFromQuery("holiday work.mov", false));
    EXPECT_TRUE(QueryNameMatcher(q, false).fsItemNameStringIncludesWordsFromQuery("holiday 2024.mov", false));
    // Applied on its own, the command reaches the same verdict as the name matcher, so both ways
    // of testing a name agree.
    EXPECT_EQ(minus->checkName("holiday work.mov"), CommandApplyResult::exclude);
    EXPECT_TRUE(q.commandIsHandledByBooleanTree(*minus, 1));

    // A quoted word beginning with "-" is an ordinary name word.
    const QueryContainer quoted = f.parse("\"-work\" x");
    EXPECT_TRUE(quoted.searchWordsWithMinus().empty());
    EXPECT_EQ(quoted.searchWords(), (Words{"-work", "x"}));
    // Only minus words: not empty, not word based.
    const QueryContainer onlyMinus = f.parse("-draft");
    // A query of minus words alone has something to exclude but no word to look for, hence the two
    // answers differ from those of a truly empty query.
    EXPECT_FALSE(onlyMinus.isEmpty());
    EXPECT_FALSE(onlyMinus.isWordBasedSearch());
}

TEST(QueryContainer, ExactNameFlag)
{
    QueryFixture f;
    const QueryContainer q = f.parse("annual report : exact");
    EXPECT_TRUE(q.matchExactName());
    // Exact means the whole name, extension included, and still ignores case: "Annual Report"
    // equals the query, "annual report.pdf" has four characters too many.
    EXPECT_TRUE(QueryNameMatcher(q, false).fsItemNameStringIncludesWordsFromQuery("Annual Report", false));
    EXPECT_FALSE(
        QueryNameMatcher(q, false).fsItemNameStringIncludesWordsFromQuery("annual report.pdf", false));
    // The flag leaves no "cmd0" in the expression; it changes how the words are compared and is
    // not a condition of its own.
    EXPECT_EQ(q.booleanExpr().description(), "(annual and report)");
    EXPECT_FALSE(q.matchIsCaseSensitive());
    EXPECT_TRUE(q.isWordBasedSearch());
}

TEST(QueryContainer, CaseSensitiveAndWholeWordsFlags)
{
    QueryFixture f;
    // The flag is written twice on purpose: the repetition must be consumed as well and not end up
    // among the invalid words.
    const QueryContainer cs = f.parse("Report : case sensitive case sensitive");
    EXPECT_TRUE(cs.matchIsCaseSensitive());
    EXPECT_TRUE(cs.invalidCommandAreaWords().empty());
    // Highlight strings keep the typed capital, as the search itself now depends on case.
    EXPECT_EQ(cs.searchWordsHighlightStrings(), (Words{"Report"}));
    EXPECT_TRUE(QueryNameMatcher(cs, false).fsItemNameStringIncludesWordsFromQuery("Report 2023.pdf", false));
    EXPECT_FALSE(
        QueryNameMatcher(cs, false).fsItemNameStringIncludesWordsFromQuery("report 2023.pdf", false));

    const QueryContainer ww = f.parse("report : whole words");
    // A space, a dot and a hyphen all end a word, so "report-2023.txt" qualifies. In "reports" and
    // "myreport" a letter touches the word on one side, which is enough to reject the name.
    for (const char* yes : {"annual report.pdf", "report-2023.txt"})
        EXPECT_TRUE(QueryNameMatcher(ww, false).fsItemNameStringIncludesWordsFromQuery(yes, false)) << yes;
    for (const char* no : {"reports.pdf", "myreport.doc"})
        EXPECT_FALSE(QueryNameMatcher(ww, false).fsItemNameStringIncludesWordsFromQuery(no, false)) << no;
    // Without the flag the same word matches inside a longer one, which shows that the rejection
    // above comes from the flag.
    EXPECT_TRUE(QueryNameMatcher(f.parse("report"), false)
                    .fsItemNameStringIncludesWordsFromQuery("myreport.doc", false));
}

TEST(QueryContainer, WildcardWords)
{
    QueryFixture f;
    const QueryContainer q = f.parse("report*");
    ASSERT_EQ(q.commandsFoundInQuery().size(), 1u);
    auto wildcard = std::dynamic_pointer_cast<WildcardWords>(q.commandsFoundInQuery().back());
    ASSERT_TRUE(wildcard);
    // The asterisk is removed from the search word and survives only in the WildcardWords command.
    // Code that reads searchWords() alone cannot tell "report*" from "report".
    EXPECT_EQ(q.searchWords(), (Words{"report"}));
    for (const char* yes : {"report 2024.pdf", "reports.txt"}) {
        EXPECT_TRUE(QueryNameMatcher(q, false).fsItemNameStringIncludesWordsFromQuery(yes, false)) << yes;
        EXPECT_EQ(wildcard->checkWildCardsFor(yes), CommandApplyResult::accept) << yes;
    }
    // "report*" ties the word to the start of the name, so "annual report.pdf" is excluded
    // although it contains "report".
    EXPECT_EQ(wildcard->checkWildCardsFor("annual report.pdf"), CommandApplyResult::exclude);
    // The tree already evaluates the wildcard, and the command is left out of the display list
    // since the user typed a name word and no command.
    EXPECT_TRUE(q.commandIsHandledByBooleanTree(*wildcard, 0));
    EXPECT_TRUE(QueryStyling::commandsForDisplay(q).empty());

    // The name test places an asterisk word where it finds it, and leaves what the other side of an "or"
    // matched to that side.
    const struct {
        // Each row gives a query, a file name and the expected verdict. For "report* OR invoice"
        // on "annual report.pdf" both sides fail: "report" is not at the start and "invoice" is
        // absent. "NOT report*" turns the wildcard's verdict around, so the same name passes
        // there.
        const char* text;
        const char* name;
        bool matches;
    } names[] = {
        {"report*", "annual report.pdf", false},
        {"report* OR invoice", "invoice.txt", true},
        {"invoice OR report*", "invoice.txt", true},
        {"invoice OR report*", "report 2024.pdf", true},
        {"report* OR invoice", "annual report.pdf", false},
        {"NOT report*", "annual report.pdf", true},
        {"NOT report*", "report 2024.pdf", false},
    };
    for (const auto& c : names)
        EXPECT_EQ(
            QueryNameMatcher(f.parse(c.text), false).fsItemNameStringIncludesWordsFromQuery(c.name, false),
            c.matches)
            << c.text << " / " << c.name;
}

TEST(QueryContainer, SoundAlike)
{
    QueryFixture f;
    // The second argument turns on matching by sound, so "smith" finds "Smyth". The folders in a
    // full path do not prevent the match.
    const QueryNameMatcher q(f.parse("smith -jones"), true);
    EXPECT_TRUE(q.fsItemNameStringIncludesWordsFromQuery("Smyth.txt", false));
    EXPECT_TRUE(q.fsItemNameStringIncludesWordsFromQuery("/docs/old/Smyth.txt", false));
    EXPECT_FALSE(q.fsItemNameStringIncludesWordsFromQuery("Brown.txt", false));
    // Minus words do not exclude in this mode.
    EXPECT_TRUE(q.fsItemNameStringIncludesWordsFromQuery("smith jones.txt", false));
    // A one-letter piece has no code and matches nothing, not even a one-letter word.
    EXPECT_FALSE(QueryNameMatcher(f.parse("a"), true).fsItemNameStringIncludesWordsFromQuery("b.c", false));
    // With sound matching an empty query matches no name, whereas the ordinary name test accepts
    // every name for it, as PossibleMatchWithoutCommandsOrWords shows.
    EXPECT_FALSE(QueryNameMatcher(f.parse(""), true).fsItemNameStringIncludesWordsFromQuery("smith", false));
}

TEST(QueryContainer, PossibleMatchWithoutCommandsOrWords)
{
    QueryFixture f;
    const QueryContainer empty = f.parse("");
    // The two tests disagree for an empty query by design of their questions: with nothing to
    // search for no item is a possible match, but there is also no word that a name could fail to
    // include.
    EXPECT_FALSE(QueryNameMatcher(empty, false).isPossibleMatch("a.txt", false));
    EXPECT_TRUE(QueryNameMatcher(empty, false).fsItemNameStringIncludesWordsFromQuery("a.txt", false));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.hasWordFilter());
    // Words after the colon that no command recognises do not make a query non-empty.
    EXPECT_TRUE(f.parse(": junk words").isEmpty());
}

TEST(QueryContainer, SearchArguments)
{
    // The date and size commands of the templates, on a fixed clock.
    testing::DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    QueryFixture f;
    QueryParseContext real = f.context();
    // With no makeCommands function the parse uses the shipped templates in place of the fixture's
    // scripted recogniser. The rest of the fixture's context stays, so the fixture must outlive
    // the parses.
    real.makeCommands = nullptr;
    const auto parse = [&](std::string_view text) { return QueryContainer(text, real); };
    const QueryContainer q = parse("report : modified this month AND bigger than 5mb");
    // Converts a local date in the environment's time zone to a timestamp, so the expected bounds
    // fall on local midnights and do not depend on the zone of the machine.
    const auto day = [](const std::string& local) {
        return static_cast<std::int64_t>(testing::DateEnvironment::local(local));
    };
    EXPECT_EQ(q.querySearchArguments().word, "report");
    // The clock stands at 2026-02-11, so "this month" runs from the first of February to the first
    // of March; the end is the start of the next month and not the last day.
    EXPECT_EQ(q.querySearchArguments().modificationDate, (DateRange{day("2026-02-01"), day("2026-03-01")}));
    // "5mb" is decimal, 5 * 1000 * 1000 bytes. A lower limit alone leaves the upper end at
    // INT64_MAX.
    EXPECT_EQ(q.querySearchArguments().fileSize, (ByteCountRange{5000000, INT64_MAX}));
    EXPECT_FALSE(q.querySearchArguments().creationDate);
    // The word "AND" between commands is listed as an operator and so is absent from the invalid
    // words checked below.
    EXPECT_TRUE(q.querySearchArguments().checkPathForResults);
    EXPECT_EQ(texts(q.booleanOperatorWords()), (Words{"AND"}));
    EXPECT_TRUE(q.invalidCommandAreaWords().empty());

    // Several size commands intersect; of two creation ranges the one later in the command list (the
    // templates' order: "created today" before "created in 2020") replaces the other.
    const QueryContainer several =
        parse("a : larger than 1mb AND created in 2020 AND smaller than 10mb AND created today");
    // "larger than 1mb" sets the lower end and "smaller than 10mb" the upper one, which leaves
    // 1000000 to 10000000.
    EXPECT_EQ(several.querySearchArguments().fileSize, (ByteCountRange{1000000, 10000000}));
    EXPECT_EQ(several.querySearchArguments().creationDate, (DateRange{day("2020-01-01"), day("2021-01-01")}));

    // Under an "or" no command contributes; only the word is set.
    const QueryContainer underOr = parse("report OR : modified this month");
    EXPECT_TRUE(underOr.booleanExprUsesCommandOr());
    EXPECT_EQ(underOr.querySearchArguments().word, "report");
    // An item may qualify through its name alone, so a date limit passed on here would drop
    // "report" files modified in another month.
    EXPECT_FALSE(underOr.querySearchArguments().modificationDate);

    const QueryContainer none = parse("plain words");
    // Only the first name word is handed over; "words" still has to be checked by the name
    // matcher.
    EXPECT_EQ(none.querySearchArguments().word, "plain");
    EXPECT_FALSE(none.querySearchArguments().fileSize);
}

TEST(QueryContainer, ExtraSearchStringsOfAlternativesStayOut)
{
    QueryFixture f;
    // A recogniser entry pairs the words to recognise with a factory that builds a new command for
    // each use.
    f.recogniser.extra.push_back({{".pdf"}, [] {
                                      auto c = std::make_shared<ScriptedCommand>(".pdf");
                                      c->booleanCombination = true;
                                      c->extraSearchStrings = {".pdf"};
                                      return c;
                                  }});
    // When the command is a further condition, its extra string joins the name words. As an
    // alternative to "report" it must stay out, or names would be held to a string that belongs to
    // the other side of the "or".
    EXPECT_EQ(f.parse("report : .pdf").searchWords(), (Words{"report", ".pdf"}));
    EXPECT_EQ(f.parse("report OR : .pdf").searchWords(), (Words{"report"}));
}

TEST(QueryContainer, CommandOrderAndDisplayOrder)
{
    QueryFixture f;
    // The init captures copy name and role into each factory. The factories run during parse,
    // after the loop variables are gone, so capturing by reference would leave them dangling.
    for (const auto& [name, role] :
         {std::pair{"content", CommandRole::contentSearch}, std::pair{"ext", CommandRole::extension}})
        f.recogniser.extra.push_back({{name}, [name = name, role = role] {
                                          auto c = std::make_shared<ScriptedRoleCommand>(name, role);
                                          c->booleanCombination = true;
                                          return c;
                                      }});
    const QueryContainer q = f.parse("a -b : content is x exact ext case sensitive");
    std::vector<std::string> order;
    for (const auto& c : q.commandsFoundInQuery())
        order.push_back(c->commandToString());
    // Typed order is content, is x, exact, ext, case sensitive. The extension command moves to the
    // front, content search goes behind the others, the minus command comes last, and the rest
    // keep their typed order.
    EXPECT_EQ(order, (Words{"ext", "is x", "exact", "case sensitive", "content", "-b"}));
    std::vector<std::string> display;
    for (const auto& c : QueryStyling::commandsForDisplay(q))
        display.push_back(c->commandToString());
    // The display order is separate from the order of execution: the two flags lead, content
    // search closes the list, and "-b" is omitted because it already shows as a name word.
    EXPECT_EQ(display, (Words{"case sensitive", "exact", "ext", "is x", "content"}));
}

TEST(QueryContainer, InsideFolderBecomesTheLocation)
{
    QueryFixture f;
    const std::string folder = (f.folder.path / "Recipes").string();
    // The folder has to exist on disk before parsing, since the test depends on the difference
    // between it and the "missing" path, which is never created.
    std::filesystem::create_directories(folder);
    for (const auto& [name, scope] : {std::pair{"inside", folder}, std::pair{"nowhere", folder + "/missing"}})
        f.recogniser.extra.push_back({{name}, [name = name, scope = scope] {
                                          auto c = std::make_shared<ScriptedCommand>(name);
                                          c->booleanCombination = true;
                                          c->scope = scope;
                                          return c;
                                      }});
    const SearchLocation passed = SearchLocation::fromURLs({"/srv"}, std::nullopt);
    // "nowhere" comes first but names a folder that does not exist, so it is passed over and
    // "inside" supplies the location. That location replaces the one passed in: "/srv/soup.txt" no
    // longer belongs to the search.
    const SearchQuery q = f.search("chili : nowhere inside", passed);
    ASSERT_TRUE(q.whereLocation());
    EXPECT_EQ(q.whereLocation()->locationURLs(), (Words{folder}));
    EXPECT_EQ(q.whereLocation()->locationName(), "Recipes");
    EXPECT_TRUE(q.pathIsInQueryLocation(folder + "/soup.txt"));
    EXPECT_FALSE(q.pathIsInQueryLocation("/srv/soup.txt"));
    // With no usable folder from the commands, the passed location is kept unchanged.
    EXPECT_EQ(f.search("chili : nowhere", passed).whereLocation(), passed);
}

TEST(QueryContainer, TextFormsAndDerivedValues)
{
    QueryFixture f;
    const QueryContainer q = f.parse("big\nreport : shortcut Make Notes");
    // The line break becomes a space, so the raw string is a single line.
    EXPECT_EQ(q.rawString(), "big report : shortcut Make Notes");
    EXPECT_EQ(q.shortcutKeywordName(), "Make Notes");
    // The keyword alone, with no name after it, yields no value instead of an empty name.
    EXPECT_FALSE(f.parse("x : shortcut").shortcutKeywordName());
    // Leading blanks and tabs are ignored, but the slash must be the first other character; a path
    // later in the text does not count.
    EXPECT_TRUE(f.parse(" \t/home/u").isLiveDirectoryPrompt());
    EXPECT_FALSE(f.parse("a /home").isLiveDirectoryPrompt());

    const QueryContainer a = f.parse("same text");
    const QueryContainer b = f.parse("same text");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == f.parse("other text"));
    // Searches share one parse, yet each is told apart from the others.
    const auto parse = std::make_shared<const QueryContainer>(a);
    const SearchQuery first(parse, std::nullopt, false);
    const SearchQuery second(parse, SearchLocation::fromURLs({"/x"}, std::nullopt), true);
    // Comparing addresses proves that both searches point at the same parse and hold no copies.
    // The ids must still differ, or results of one search could be taken for those of the other.
    EXPECT_EQ(&first.parsed(), &second.parsed());
    EXPECT_NE(first.id(), second.id());
}

TEST(QueryContainer, StylingRuns)
{
    QueryFixture f;
    const QueryContainer q = f.parse("a (b) : is pdf junk");
    const auto plain = QueryStyling::styleQueryString(q, false);
    ASSERT_FALSE(plain.empty());
    // The first run spans all 19 characters and has no colour; the runs that follow colour parts
    // of it, so order matters when they are applied.
    EXPECT_EQ(plain.front().range, (TextRange{0, 19}));
    EXPECT_FALSE(plain.front().color);
    for (const auto& run : plain)
        EXPECT_NE(run.color, QueryStyling::errorColor());
    const auto errors = QueryStyling::styleQueryString(q, true);
    EXPECT_EQ(errors.back().color, QueryStyling::errorColor());
    // "junk" begins at offset 15 and is 4 long. Its error run comes last and appears only when
    // errors are requested.
    EXPECT_EQ(errors.back().range, (TextRange{15, 4}));
    EXPECT_EQ(QueryStyling::wordRangesRecognisedByCommands(q), (std::vector<TextRange>{{8, 2}, {11, 3}}));
    EXPECT_EQ(QueryStyling::wordRangesStructuralParens(q), (std::vector<TextRange>{{2, 1}, {4, 1}}));
    EXPECT_EQ(QueryStyling::usedColor(), QueryTextColor::fromComponents255(65, 104, 170));

    // A field counting UTF-16 units gets the ranges in those: "é" is one, "𝄞" two.
    const QueryContainer wide = f.parse("𝄞 é : is pdf zz");
    const auto units = QueryStyling::styleQueryString(wide, true, TextUnit::utf16Units);
    EXPECT_EQ(units.front().range, (TextRange{0, 16}));
    EXPECT_EQ(units.back().range, (TextRange{14, 2}));
    // The default unit counts "𝄞" once, so "zz" starts at 13. In UTF-16 the same word starts at 14
    // and the whole text measures 16 instead of 15.
    EXPECT_EQ(QueryStyling::styleQueryString(wide, true).back().range, (TextRange{13, 2}));
}

TEST(QueryContainer, LocationTest)
{
    QueryFixture f;
    const SearchQuery q = f.search("notes", SearchLocation::fromURLs({"/home/u"}, std::nullopt));
    EXPECT_TRUE(q.pathIsInQueryLocation("/home/u/notes.txt"));
    // "/home/uv" begins with the same characters as "/home/u" but is another folder, so a bare
    // prefix comparison would wrongly accept it.
    EXPECT_FALSE(q.pathIsInQueryLocation("/home/uv/notes.txt"));
    EXPECT_TRUE(f.search("notes").pathIsInQueryLocation("/anywhere/notes.txt"));

    f.defaults.set("showAppsFoundAnywhere", true);
    const SearchQuery app = f.search("Calculator", SearchLocation::fromURLs({"/home/u"}, std::nullopt));
    // With the setting on, an app whose name matches the query is accepted outside the location;
    // "Other.app" in the same folder does not match the query and stays out.
    EXPECT_TRUE(app.pathIsInQueryLocation("/opt/apps/Calculator.app"));
    EXPECT_FALSE(app.pathIsInQueryLocation("/opt/apps/Other.app"));
}

TEST(QueryContainer, WordBasedSearch)
{
    QueryFixture f;
    // Neither a flag nor a depth limit gives a search anything to find, so each needs a name word
    // beside it. A filter such as "is pdf" suffices by itself.
    EXPECT_FALSE(f.parse("-draft : case sensitive").isWordBasedSearch());
    EXPECT_FALSE(f.parse(": max depth 2").isWordBasedSearch());
    EXPECT_TRUE(f.parse("report : max depth 2").isWordBasedSearch());
    EXPECT_TRUE(f.parse(": is pdf").isWordBasedSearch());
}

TEST(QueryContainer, ConcurrentReaders)
{
    QueryFixture f;
    const SearchQuery q = f.search("holiday (2023 OR 2024) -work* : whole words is video",
                                   SearchLocation::fromURLs({"/home/u"}, std::nullopt));
    const std::vector<std::string> names = {"holiday 2023.mov", "holiday work.mov", "Holiday 2024 trip.mp4",
                                            "other.txt", "holiday-2023-worker.mov"};
    // The answers are computed on one thread before any worker starts, and afterwards the vector
    // is only read.
    std::vector<bool> expected;
    for (const auto& n : names)
        expected.push_back(q.nameMatcher().fsItemNameStringIncludesWordsFromQuery(n, false));
    // The workers share one const query and write nothing in common but this counter, which is
    // atomic so that simultaneous increments are not lost.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round)
                for (std::size_t i = 0; i < names.size(); ++i) {
                    // The flag alternates between rounds while the expected value was taken with
                    // false, so the names are also required to give the same verdict either way.
                    // Across threads, rounds and names this makes 8 * 200 * 5 = 8000 passes.
                    if (q.nameMatcher().fsItemNameStringIncludesWordsFromQuery(names[i], round % 2 == 0) !=
                            expected[i] ||
                        !q.pathIsInQueryLocation("/home/u/" + names[i]) ||
                        q.nameMatcher().isPossibleMatch(names[i], false) != expected[i])
                        ++mismatches;
                    (void)q.nameMatcher().booleanTreeMatches(names[i], false, [](int) { return true; });
                }
        });
    // Joining comes before the counter is read, so all increments are in, and before the captured
    // locals go away. Destroying a thread that is still joinable would end the program.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace tarnivo

namespace tarnivo {
namespace {

// The shipped templates and registry recognise the flag commands built here.
TEST(QueryContainer, RealTemplatesMakeTheFlagCommands)
{
    // Order of declaration matters: the context holds a plain pointer to the store, and the
    // store's file lies in the folder, so they are destroyed in reverse.
    test::TempFolder folder;
    DefaultsStore defaults(folder.path / "defaults.json");
    QueryParseContext context;
    context.defaults = &defaults;
    const QueryContainer cs("Report : case sensitive", context);
    EXPECT_TRUE(cs.findCommand<CaseSensitive>());
    EXPECT_TRUE(cs.matchIsCaseSensitive());
    const QueryContainer exact("annual report : exact", context);
    EXPECT_TRUE(exact.matchExactName());
    EXPECT_TRUE(
        QueryNameMatcher(exact, false).fsItemNameStringIncludesWordsFromQuery("Annual Report", false));
    EXPECT_FALSE(
        QueryNameMatcher(exact, false).fsItemNameStringIncludesWordsFromQuery("annual report.pdf", false));
    const QueryContainer whole("port : whole words", context);
    EXPECT_TRUE(whole.matchWholeWords());
    const QueryContainer depth("x : max depth 3", context);
    auto maxDepth = depth.findCommand<MaxDepth>();
    ASSERT_TRUE(maxDepth);
    // The number is taken from the command words and stored as a value, and the command also
    // records which parts of the text it consumed.
    EXPECT_EQ(maxDepth->maxDepth, 3);
    EXPECT_FALSE(maxDepth->commandConsumedParts().empty());
    EXPECT_TRUE(QueryContainer(": show all files", context).isWordBasedSearch());

    // A slot that begins inside a word takes the rest of that word where it stands: the name word "3"
    // before the colon stays a name word and is not coloured as the command's.
    const QueryContainer joined("3 : maxdepth3", context);
    ASSERT_TRUE(joined.findCommand<MaxDepth>());
    EXPECT_EQ(joined.searchWords(), (std::vector<std::string>{"3"}));
    // In "3 : maxdepth3" the name word is at offset 0 and the command word starts at 4, so a
    // smaller location would mean the wrong "3" was coloured.
    for (const TextRange& r : QueryStyling::wordRangesRecognisedByCommands(joined))
        EXPECT_GE(r.location, 4);
}

// What a user types that the shipped templates read whole: a keyword typed over two words, and a flag
// command written twice, which sets its flag once.
TEST(QueryContainer, RealTemplatesReadEveryWordOfTheseCommandAreas)
{
    test::TempFolder folder;
    DefaultsStore defaults(folder.path / "defaults.json");
    QueryParseContext context;
    context.defaults = &defaults;
    struct Case {
        const char* text;
        std::size_t commands;
    };
    const Case cases[] = {
        {"szq : big ger than 5mb", 1},
        {"Fcase : case sensitive case sensitive", 1},
        {"2023 : whole words whole words", 1},
        {"tf : not locked not locked", 1},
    };
    for (const auto& c : cases) {
        const QueryContainer q(c.text, context);
        // No word may be left over, and the count of one shows that a repeated flag adds no second
        // command. The query text is streamed so that a failure names its case.
        EXPECT_EQ(texts(q.invalidCommandAreaWords()), Words{}) << c.text;
        EXPECT_EQ(q.commandsFoundInQuery().size(), c.commands) << c.text;
    }
    EXPECT_TRUE(QueryContainer("Fcase : case sensitive case sensitive", context).matchIsCaseSensitive());
    EXPECT_TRUE(QueryContainer("2023 : whole words whole words", context).matchWholeWords());
    EXPECT_TRUE(QueryContainer("szq : big ger than 5mb", context).findCommand<SizeCommand>());
}

TEST(QueryContainer, ACommandAreaBeyondTheWordLimitIsInvalid)
{
    test::TempFolder folder;
    DefaultsStore defaults(folder.path / "defaults.json");
    QueryParseContext context;
    context.defaults = &defaults;
    // Runs once at the limit and once a single word above it, to pin down the exact boundary.
    for (const std::size_t words : {BooleanParser::maxTokens, BooleanParser::maxTokens + 1}) {
        std::string text = "report :";
        // Starting at 2 leaves room for "case" and "sensitive", so the command area holds exactly
        // the given number of words; "report" and the colon are not counted.
        for (std::size_t i = 2; i < words; ++i)
            text += " a";
        text += " case sensitive";
        const QueryContainer q(text, context);
        const bool tooLong = words > BooleanParser::maxTokens;
        EXPECT_EQ(q.commandAreaIsTooLong(), tooLong) << words;
        EXPECT_EQ(q.matchIsCaseSensitive(), !tooLong) << words;
        // Past the limit the whole area is invalid, flag words included, so all words are listed.
        // At the limit the flag is recognised and only the "a" fillers remain, which are two
        // fewer. The name word before the colon survives in both cases.
        EXPECT_EQ(q.invalidCommandAreaWords().size(), tooLong ? words : words - 2) << words;
        EXPECT_EQ(q.searchWords().front(), "report") << words;
    }
}

TEST(QueryContainer, DataSourceLeaves)
{
    QueryFixture f;
    // A command that brings its own engine and stops word-based searches, like the mail search.
    f.recogniser.extra.push_back({{"mail", "x"}, [] {
                                      auto c = std::make_shared<ScriptedCommand>("mail x");
                                      c->stopsWordBasedSearches = true;
                                      c->sources = {std::make_shared<testing::ScriptedEngine>(
                                          SearchResultSupplier::MailSearchDataSource)};
                                      return c;
                                  }});

    const QueryContainer alone = f.parse(": mail x");
    // The mail command is leaf 0 of the tree. Standing alone, its engine supplies all candidates,
    // so no wider set of items is needed.
    EXPECT_EQ(alone.dataSourceLeafIndices(), std::set<int>{0});
    EXPECT_FALSE(alone.booleanTreeNeedsOpenUniverse());
    EXPECT_FALSE(alone.booleanExprUsesDataSourceOr());
    EXPECT_FALSE(alone.isWordBasedSearch());
    EXPECT_EQ(alone.suppliedDataSources().size(), 1u);

    const QueryContainer alternative = f.parse("report OR : mail x");
    EXPECT_TRUE(alternative.booleanExprUsesDataSourceOr());
    // "report" may match items the mail engine never returns, so the tree has to be tested against
    // an open set of items and not only against the engine's results.
    EXPECT_TRUE(alternative.booleanTreeNeedsOpenUniverse());
    EXPECT_FALSE(alternative.isWordBasedSearch());
    // The data-source leaf answers whether its engine found the item.
    EXPECT_TRUE(QueryNameMatcher(alternative, false).booleanTreeMatches("report.txt", false, [](int) {
        return false;
    }));
    EXPECT_TRUE(
        QueryNameMatcher(alternative, false).booleanTreeMatches("mail.eml", false, [](int) { return true; }));
    // Same name as before, but the callback now denies the leaf. As "mail.eml" lacks "report",
    // both sides fail.
    EXPECT_FALSE(QueryNameMatcher(alternative, false).booleanTreeMatches("mail.eml", false, [](int) {
        return false;
    }));

    const auto copies = alternative.copyCommandsFoundInQuery();
    ASSERT_EQ(copies.size(), 1u);
    // The copied command gets an id of its own, so a copy can be told from the command in the
    // shared parse.
    EXPECT_NE(copies[0]->id(), alternative.commandsFoundInQuery()[0]->id());
    EXPECT_EQ(alternative.debugDescription(), "report OR : mail x: mail x");
}

TEST(QueryContainer, CommandAreaWords)
{
    QueryFixture f;
    const QueryContainer q = f.parse("invoice OR receipt : is pdf junk AND (x)");
    EXPECT_EQ(q.searchWords(), (Words{"invoice", "receipt"}));
    EXPECT_EQ(q.orStringGroups(), (std::vector<Words>{{"invoice"}, {"receipt"}}));
    // Only words count as invalid here, so the parentheses around "x" are missing from the list,
    // while the styling ranges below include them.
    EXPECT_EQ(texts(q.invalidCommandAreaWords()), (Words{"junk", "x"}));
    EXPECT_EQ(QueryStyling::wordRangesNotRecognisedByCommands(q).size(), 4u); // junk ( x )
    EXPECT_EQ(texts(q.wordsBeforeColon()), (Words{"invoice", "OR", "receipt"}));
    // Operators are collected from both sides of the colon in text order: "OR" from the name
    // words, "AND" from the command area.
    EXPECT_EQ(texts(q.booleanOperatorWords()), (Words{"OR", "AND"}));
}

} // namespace
} // namespace tarnivo

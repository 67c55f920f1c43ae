/*
 * Pins down the predicate language in three steps: how text becomes a tree of comparisons and
 * connectives, which error code malformed text gives, and what a tree answers for an item's
 * attribute values. Most tests are tables whose rows are parsed afresh and then inspected or
 * evaluated. The items come from an in-memory map, so no index or file system takes part.
 */
#include "platform/metadata/MetadataPredicate.h"
#include "platform/metadata/MetadataPredicateError.h"

#include <gtest/gtest.h>

#include <map>

namespace tarnivo {
namespace {

using Kind = MetadataPredicate::Kind;
using Op = MetadataComparisonOperator;
using Code = MetadataPredicateError::Code;

// Holds attribute values in a map and hands out pointers into it, so a pointer is good only while
// the item lives. An attribute that is not in the map gives null, which is how the rows about
// `missing` get an item without a value.
class MapItem : public MetadataAttributeSource {
  public:
    explicit MapItem(std::map<std::string, MetadataValue> values) : values_(std::move(values)) {}
    const MetadataValue* valueForAttribute(const std::string& attribute) const override
    {
        auto it = values_.find(attribute);
        return it == values_.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::string, MetadataValue> values_;
};

TEST(MetadataPredicateParse, ComparisonParts)
{
    struct Case {
        const char* text;
        Op op;
        MetadataComparisonOptions options;
        MetadataLiteral value;
    };
    // The options are {case, diacritics}: [c] gives {true, false}, [d] gives {false, true}, and
    // [dc] means the same as [cd]. A whole number stays an integer up to 9223372036854775807;
    // 99999999999999999999 no longer fits and becomes the double 1e20. A point or an exponent
    // makes a double at once, so 1e3 is 1000.0. Spellings such as =<, => and <> map to the same
    // operators as <=, >= and !=.
    const Case cases[] = {
        {R"(kMDItemFSName like[cd] "*cafe*")", Op::like, {true, true}, std::string("*cafe*")},
        {"kMDItemFSName LIKE 'x'", Op::like, {}, std::string("x")},
        {"kMDItemTitle ==[c] 'a\\'b'", Op::equal, {true, false}, std::string("a'b")},
        {R"(kMDItemTitle = "q\"\\\n\u00e9")", Op::equal, {}, std::string("q\"\\\n\xC3\xA9")},
        {"kMDItemFSSize != 3", Op::notEqual, {}, std::int64_t(3)},
        {"kMDItemFSSize <> -3", Op::notEqual, {}, std::int64_t(-3)},
        {"kMDItemFSSize < 1.5", Op::less, {}, 1.5},
        {"kMDItemFSSize <= 1e3", Op::lessOrEqual, {}, 1000.0},
        {"kMDItemFSSize =< 2", Op::lessOrEqual, {}, std::int64_t(2)},
        {"kMDItemFSSize>9223372036854775807", Op::greater, {}, std::int64_t(9223372036854775807)},
        {"kMDItemFSSize >= 99999999999999999999", Op::greaterOrEqual, {}, 1e20},
        {"kMDItemFSSize => .5", Op::greaterOrEqual, {}, 0.5},
        {"kMDItemTitle contains[d] 'x'", Op::contains, {false, true}, std::string("x")},
        {"kMDItemTitle BEGINSWITH 'x'", Op::beginsWith, {}, std::string("x")},
        {"kMDItemTitle endswith [dc] 'x'", Op::endsWith, {true, true}, std::string("x")},
        {"kMDItemFSInvisible == YES", Op::equal, {}, true},
        {"kMDItemFSInvisible == false", Op::equal, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MetadataPredicate p = MetadataPredicate::parse(c.text);
        // The fatal check ends the test before comparison() is read from a predicate of another
        // kind.
        ASSERT_EQ(p.kind(), Kind::comparison);
        EXPECT_EQ(p.comparison().op, c.op);
        EXPECT_EQ(p.comparison().options, c.options);
        EXPECT_EQ(p.comparison().value, c.value);
    }
}

TEST(MetadataPredicateParse, ConnectivesKeepPrecedenceAndStayFlat)
{
    // AND binds tighter than OR, and words mix freely with symbols. The text splits at its three
    // ORs into a == 1, the conjunction of b and c, NOT d == 4 and !(e == 5), all directly under
    // one disjunction.
    MetadataPredicate p = MetadataPredicate::parse("a == 1 || b == 2 && c == 3 OR NOT d == 4 or !(e == 5)");
    ASSERT_EQ(p.kind(), Kind::disjunction);
    ASSERT_EQ(p.subpredicates().size(), 4u);
    EXPECT_EQ(p.subpredicates()[0].kind(), Kind::comparison);
    EXPECT_EQ(p.subpredicates()[1].kind(), Kind::conjunction);
    EXPECT_EQ(p.subpredicates()[1].subpredicates().size(), 2u);
    EXPECT_EQ(p.subpredicates()[2].kind(), Kind::negation);
    EXPECT_EQ(p.subpredicates()[3].kind(), Kind::negation);
    // The names are collected from the whole tree, including those below the conjunction and the
    // negations.
    EXPECT_EQ(p.attributes(), (std::set<std::string>{"a", "b", "c", "d", "e"}));

    // Parentheses around a single comparison leave no trace in the tree: the second part is still
    // the conjunction of c and d.
    MetadataPredicate grouped = MetadataPredicate::parse("(a == 1 && b == 2) || (c == 3) and d == 4");
    ASSERT_EQ(grouped.kind(), Kind::disjunction);
    EXPECT_EQ(grouped.subpredicates()[1].kind(), Kind::conjunction);

    // A long OR chain does not count as nesting.
    std::string chain = "a == 1";
    for (int i = 0; i < 2000; ++i)
        chain += " || a == 1";
    // The first comparison plus 2000 appended ones make 2001 direct children.
    EXPECT_EQ(MetadataPredicate::parse(chain).subpredicates().size(), 2001u);
}

TEST(MetadataPredicateParse, MalformedTextIsAnError)
{
    struct Case {
        std::string text;
        Code code;
    };
    // Text that stops too early is unexpectedEnd, while a valid token in the wrong place is
    // unexpectedToken: "a == 1 &&" lacks an operand, "a == 1 b == 2" lacks a connective. A
    // character that starts no token, such as ~, has its own code. 1e999 is an error because it
    // exceeds the range of a double, unlike the overlong integer in ComparisonParts, which a
    // double can still hold.
    const Case cases[] = {
        {"", Code::emptyText},
        {"   \n", Code::emptyText},
        {"kMDItemFSName", Code::unexpectedEnd},
        {"kMDItemFSName like", Code::unexpectedEnd},
        {"kMDItemFSName like \"abc", Code::unterminatedString},
        {"kMDItemFSName like 'abc\\", Code::unterminatedString},
        {"kMDItemFSName like 'a\\qb'", Code::invalidEscape},
        {"kMDItemFSName like '\\u12'", Code::invalidEscape},
        {"kMDItemFSName like[x] 'a'", Code::invalidOptions},
        {"kMDItemFSName like[c 'a'", Code::invalidOptions},
        {"kMDItemFSSize > 12abc", Code::invalidNumber},
        {"kMDItemFSSize > 1e999", Code::invalidNumber},
        {"kMDItemFSSize > 1e", Code::invalidNumber},
        {"kMDItemFSSize ~ 1", Code::unexpectedCharacter},
        {"kMDItemFSSize matches 'x'", Code::unexpectedToken},
        {"kMDItemFSSize == other", Code::unexpectedToken},
        {"(a == 1", Code::unexpectedEnd},
        {"a == 1)", Code::unexpectedToken},
        {"a == 1 &&", Code::unexpectedEnd},
        {"a == 1 b == 2", Code::unexpectedToken},
        {"'a' == a", Code::unexpectedToken},
        {"fsname LIKE '*.txt' AND", Code::unexpectedEnd},
        {std::string(MetadataPredicate::maximumDepth + 1, '(') + "a == 1" +
             std::string(MetadataPredicate::maximumDepth + 1, ')'),
         Code::tooDeeplyNested},
        {[] {
             std::string s;
             // The <= makes maximumDepth + 1 negations, one more than allowed, so each NOT counts
             // as a level just as a parenthesis does.
             for (int i = 0; i <= MetadataPredicate::maximumDepth; ++i)
                 s += "NOT ";
             return s + "a == 1";
         }(),
         Code::tooDeeplyNested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            MetadataPredicate::parse(c.text);
            // Reached only if parse() returned instead of throwing.
            ADD_FAILURE() << "parsed";
        } catch (const MetadataPredicateError& error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
        }
    }
    // The limit itself is still allowed: exactly maximumDepth parentheses parse, one more fails in
    // the table above.
    std::string deepest = std::string(MetadataPredicate::maximumDepth, '(') + "a == 1" +
                          std::string(MetadataPredicate::maximumDepth, ')');
    EXPECT_NO_THROW(MetadataPredicate::parse(deepest));
}

TEST(MetadataPredicateEvaluate, TextComparisons)
{
    MapItem cafe(
        {{"name", std::string("Caf\xC3\xA9.txt")}, {"authors", std::vector<std::string>{"Ann", "Bob"}}});
    // The same name with a combining accent, as some file systems store it.
    MapItem cafeDecomposed({{"name", std::string("Cafe\xCC\x81.txt")}});
    // Differs from the other two by its lower-case c, its plain e and the s before the dot, so
    // each row can tell which rule decided.
    MapItem cafes({{"name", std::string("cafes.txt")}});
    struct Case {
        const char* predicate;
        bool cafe, cafeDecomposed, cafes;
    };
    // Both spellings of é must give the same answer in every row, and a single ? covers the letter
    // together with its combining accent. [c] ignores case but not accents, so "*cafe.*" misses
    // Café while "*CAFÉ.*" finds it. A list matches if one of its elements does. A comparison with
    // a missing attribute, or of text with a number, is false, and so NOT turns the missing one
    // into true.
    const Case cases[] = {
        {R"(name like[cd] "*cafe*")", true, true, true},
        {R"(name like[cd] "*cafe.*")", true, true, false},
        {R"(name like[c] "*cafe.*")", false, false, false},
        {R"(name like[c] "*CAFÉ.*")", true, true, false},
        {R"(name like "Caf?.txt")", true, true, false},
        {R"(name like "*")", true, true, true},
        {R"(name like "?")", false, false, false},
        {R"(name like "caf*")", false, false, true},
        {R"(name == "Café.txt")", true, true, false},
        {R"(name ==[cd] "CAFE.TXT")", true, true, false},
        {R"(name != "Café.txt")", false, false, true},
        {R"(name contains[cd] "E.T")", true, true, false},
        {R"(name beginswith[c] "CAF")", true, true, true},
        {R"(name endswith ".txt")", true, true, true},
        {R"(name endswith "much longer than the name")", false, false, false},
        {R"(name < "D")", true, true, false},
        {R"(name > 5)", false, false, false},
        {R"(missing like "*" )", false, false, false},
        {R"(NOT missing like "*" )", true, true, true},
        {R"(authors == "Bob")", true, false, false},
        {R"(authors like[c] "a*")", true, false, false},
        {R"(name like "*.txt" && (authors == "Ann" || name beginswith "cafes"))", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predicate);
        MetadataPredicate p = MetadataPredicate::parse(c.predicate);
        EXPECT_EQ(p.evaluate(cafe), c.cafe);
        EXPECT_EQ(p.evaluate(cafeDecomposed), c.cafeDecomposed);
        EXPECT_EQ(p.evaluate(cafes), c.cafes);
    }
}

TEST(MetadataPredicateEvaluate, LikeWildcardsAndLiterals)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // The pattern has to cover the whole text, and each character serves only once: "a*a" needs
    // two letters, so "a" fails. A star may have to take more than its first chance: for "*aa"
    // against "aaa" it must swallow one a, or the last letter would be left over.
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"**", "abc", true},
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "acb", false},
        {"*ab*ab*", "abab", true},
        {"*ab*ab*", "aba", false},
        {"*aa", "aaa", true},
        {"a*a", "a", false},
        {"?*?", "ab", true},
        {"?*?", "a", false},
        {"a\\\\b", "a\\b", true},
        {"\xE2\x82\xAC?",
         "\xE2\x82\xAC"
         "x",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        MapItem item({{"n", std::string(c.text)}});
        // The pattern travels as a quoted string inside predicate text, so the parser removes one
        // level of backslashes: a\\b arrives at the matcher as a\b.
        EXPECT_EQ(MetadataPredicate::parse(std::string("n like \"") + c.pattern + "\"").evaluate(item),
                  c.matches);
    }

    // Many stars against a long text that fails only at its end: no backtracking blow-up.
    std::string text(20000, 'a');
    std::string pattern;
    // Each of the 200 pieces can settle on very many letters of the text, so a matcher that tried
    // all the splits before giving up would not finish.
    for (int i = 0; i < 200; ++i)
        pattern += "*a";
    pattern += "*b";
    MapItem longItem({{"n", text}});
    EXPECT_FALSE(MetadataPredicate::parse("n like '" + pattern + "'").evaluate(longItem));
}

TEST(MetadataPredicateEvaluate, NumbersAndDates)
{
    MetadataDate date = MetadataDate::fromReferenceDate(700000000.5);
    // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992. The row that
    // expects those two to differ fails if integers are compared as doubles.
    MapItem item({{"size", std::int64_t(9007199254740993)},
                  {"ratio", 0.25},
                  {"flag", true},
                  {"date", date},
                  {"text", std::string("12")}});
    struct Case {
        const char* predicate;
        bool matches;
    };
    // A number compared with a date counts as seconds since the reference date, and 1 equals a
    // true flag. Quoted text is not converted: the date does not equal '700000000.5', and the text
    // "12" does not equal 12. In the same way `like` does not match a number by its digits.
    const Case cases[] = {
        {"size == 9007199254740993", true}, // exact beyond double precision
        {"size == 9007199254740992", false},
        {"size > 1000 && size <= 9007199254740993", true},
        {"size >= 1e300", false},
        {"ratio < 0.5 && ratio > 0", true},
        {"ratio == 0.25", true},
        {"flag == TRUE", true},
        {"flag == 1", true},
        {"flag == NO", false},
        {"date >= 700000000.5 && date <= 700000000.5", true},
        {"date > 700000000.5", false},
        {"date < 700000001", true},
        {"date == '700000000.5'", false},
        {"text == 12", false},
        {"size like '9*'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predicate);
        EXPECT_EQ(MetadataPredicate::parse(c.predicate).evaluate(item), c.matches);
    }
    // 978307200 seconds lie between the start of 1970 and that of 2001, the reference date.
    EXPECT_DOUBLE_EQ(date.secondsSince1970, 978307200.0 + 700000000.5);
}

} // namespace
} // namespace tarnivo

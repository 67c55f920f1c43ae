/*
 * Feeds parsed predicates to TrackerQueryTranslator::translate and inspects what it returns: the
 * SPARQL text, the bindings that carry the constants, and the columns to select. Nothing is run
 * against a store, so the checks are text searches and walks over those lists. Together they pin
 * three rules: constants travel as bindings, each mapped attribute asked for has its column, and
 * wildcard patterns turn into plain string tests.
 */
#include "platform/metadata/TrackerQueryTranslator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnivo {
namespace {

TEST(TrackerQueryTranslator, ConstantsAreBoundNeverSpliced)
{
    const std::string hostile = "x\" } ; DELETE { ?s ?p ?o } WHERE { ?s ?p ?o } #";
    std::string escaped;
    // Quotes and backslashes are escaped so that the predicate parser takes the whole hostile text
    // as one constant. The quote after x would otherwise end the constant there.
    for (char c : hostile) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    TrackerQueryText q = TrackerQueryTranslator::translate(
        MetadataPredicate::parse("kMDItemFSName ==[c] \"" + escaped + "\" || kMDItemTitle like \"*" +
                                 escaped + "*\" || kMDItemFSSize > 5 || kMDItemPath == \"/a\\\"b\""),
        {"/home/u"});
    EXPECT_EQ(q.sparql.find("DELETE"), std::string::npos) << q.sparql;
    EXPECT_EQ(q.sparql.find("/home/u"), std::string::npos);
    EXPECT_EQ(q.sparql.find("/a\"b"), std::string::npos);

    bool sawName = false, sawSize = false, sawPath = false, sawScope = false;
    for (const auto& b : q.bindings) {
        if (const auto* s = std::get_if<std::string>(&b.value))
            sawName = sawName || s->find("DELETE") != std::string::npos;
        if (const auto* i = std::get_if<std::int64_t>(&b.value))
            sawSize = sawSize || *i == 5;
        if (const auto* u = std::get_if<TrackerQueryText::FileURI>(&b.value)) {
            sawPath = sawPath || u->path == "/a\"b";
            // The scope went in as /home/u and is expected back with a closing slash, a form that
            // is not a prefix of a sibling such as /home/user.
            sawScope = sawScope || u->path == "/home/u/";
        }
        // A binding whose ~name is not in the text would be a constant that the query ignores.
        EXPECT_NE(q.sparql.find("~" + b.name), std::string::npos) << b.name;
    }
    EXPECT_TRUE(sawName && sawSize && sawPath && sawScope);
}

TEST(TrackerQueryTranslator, ColumnsCoverResultAndPredicateAttributes)
{
    TrackerQueryText q = TrackerQueryTranslator::translate(
        MetadataPredicate::parse("kMDItemAuthors == 'a' && kMDItemFSName == 'b' && kMDItemNoSuchThing == 1"),
        {});
    std::vector<std::string> names;
    for (const NepomukMapping* m : q.columns)
        names.emplace_back(m->attribute);
    // The count must be exactly 1, so an attribute that is both a result attribute and used in the
    // predicate may not give two columns.
    for (const std::string& a : TrackerQueryTranslator::resultAttributes())
        EXPECT_EQ(std::count(names.begin(), names.end(), a), 1) << a;
    EXPECT_EQ(std::count(names.begin(), names.end(), "kMDItemAuthors"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "kMDItemNoSuchThing"), 0);
}

TEST(TrackerQueryTranslator, LikeBecomesLinearSubstringTests)
{
    struct Case {
        const char* predicate;
        const char* expected; // in the SPARQL text
        bool negationKept; // exact forms can be negated in the store; widened ones are left to the evaluator
    };
    const Case cases[] = {
        {"NOT kMDItemFSName like[cd] '*a*'", "CONTAINS(", true},
        {"NOT kMDItemFSName like 'a*'", "STRSTARTS(", true},
        {"NOT kMDItemFSName like '*a'", "STRENDS(", true},
        {"NOT kMDItemFSName like 'a'", " = ~p", true},
        {"kMDItemFSName like 'a*b?c' && NOT kMDItemFSName like 'x*y'", "STRENDS(", false},
        {"NOT kMDItemFSSize > 3 && NOT kMDItemFSContentChangeDate > 3", "nfo:fileSize ?v FILTER (?v > ~p",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.predicate);
        std::string sparql =
            TrackerQueryTranslator::translate(MetadataPredicate::parse(c.predicate), {}).sparql;
        EXPECT_EQ(sparql.find("REGEX"), std::string::npos);
        EXPECT_NE(sparql.find(c.expected), std::string::npos) << sparql;
        // A widened test accepts more than its pattern, so negating it would lose rows. For
        // example "begins with a and ends with c" accepts "ac", which a*b?c does not, and the
        // negated test would wrongly drop "ac".
        EXPECT_EQ(sparql.find("!(EXISTS") != std::string::npos, c.negationKept) << sparql;
    }
}

} // namespace
} // namespace tarnivo

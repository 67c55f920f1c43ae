/*
 * Tests the parsers that turn the leading words of a query into typed values, the tables that hold
 * such parsers by name, the month names of a language and the time-limited regex. A parser gets a
 * run of words and answers either with nothing or with a value in a std::any and the number of
 * words it used up, so the checks look at both. The any_cast has to name the exact stored type,
 * since any other type throws.
 */
#include "query/TemplateVariables.h"
#include "query/DateCommandWhat.h"
#include "query/DateHelper.h"
#include "query/LanguageParse.h"
#include "query/UserRegex.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>

namespace tarnivo {

namespace {

// Runs a test body with ICU's default locale set to English, as the user's language.
class EnglishLocale {
  public:
    // The member initialiser runs before the body, so the earlier default is kept before English
    // replaces it.
    EnglishLocale() : saved_(icu::Locale::getDefault())
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    // ICU's default locale belongs to the whole process, so without this later tests would run in
    // English too. A destructor does it even when a failed ASSERT leaves the test early.
    ~EnglishLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }

  private:
    icu::Locale saved_;
};

} // namespace

TEST(TemplateVariables, IntegerReadsDigitsAndSpelledOutNumbers)
{
    // Needs a name: an unnamed temporary would put the old locale back at the end of this line.
    EnglishLocale english;
    struct Case {
        std::string token;
        std::optional<std::int64_t> value;
    };
    // A token has to be a number from end to end, so "4x" and "sevenish" give nothing, and so does
    // a sign alone or a doubled one. One above INT64_MAX is refused, neither wrapped nor clamped.
    const std::vector<Case> cases = {
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"seven", 7},
        {"Twenty-One", 21},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"4x", std::nullopt},
        {"+", std::nullopt},
        {"++3", std::nullopt},
        {"sevenish", std::nullopt},
    };
    for (const auto& c : cases) {
        // The second word shows that only the first is used up: "Twenty-One rest" gives 21 and a
        // count of 1.
        const auto result = integerVariable(SentenceWords(c.token + " rest"));
        // ASSERT, because a mismatch would let the lines below read an empty optional.
        ASSERT_EQ(result.has_value(), c.value.has_value()) << c.token;
        if (c.value) {
            EXPECT_EQ(std::any_cast<std::int64_t>(result->value), *c.value) << c.token;
            EXPECT_EQ(result->numberOfConsumedWords, 1) << c.token;
        }
    }
    EXPECT_FALSE(integerVariable({}));
}

TEST(TemplateVariables, RegexCompilesTheTokenAsTyped)
{
    // The bracket is not closed, so the pattern does not compile and the word is refused here.
    EXPECT_FALSE(regexVariable(SentenceWords("[a-z")));
    // Typed in quotes, so that the asterisk stays part of the pattern.
    const auto result = regexVariable(SentenceWords("\"^Report.*\" x"));
    ASSERT_TRUE(result);
    // The value is the word itself and not a compiled pattern. Its quotes are gone, but the
    // capital R is kept.
    EXPECT_EQ(std::any_cast<SentenceComponent>(result->value).textOriginalCase, "^Report.*");
    EXPECT_EQ(result->numberOfConsumedWords, 1);
    EXPECT_FALSE(regexVariable({}));
}

TEST(TemplateVariables, GeneralParsers)
{
    const auto three = SentenceWords("a b c");
    // Takes all the words it is given, here 3, so nothing is left for a parser after it.
    const auto all = varArg(three);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->numberOfConsumedWords, 3);
    EXPECT_EQ(std::any_cast<SentenceComponents>(all->value), three);
    EXPECT_FALSE(varArg({}));

    const auto first = stringVariable(three);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::any_cast<SentenceComponent>(first->value), three.front());
    EXPECT_EQ(first->numberOfConsumedWords, 1);
    EXPECT_FALSE(stringVariable({}));
}

TEST(TemplateVariables, DateKindIsOptional)
{
    auto result = dateTypeVariable(SentenceWords("created 2020"));
    ASSERT_TRUE(result);
    EXPECT_EQ(std::any_cast<DateCommandWhat>(result->value), DateCommandWhat::creationDate);
    EXPECT_EQ(result->numberOfConsumedWords, 1);
    // "2020" names no date kind, so the parser falls back to the modification date and uses up 0
    // words. The year is thus still there for the next parser; a count of 1 would swallow it.
    result = dateTypeVariable(SentenceWords("2020"));
    ASSERT_TRUE(result);
    EXPECT_EQ(std::any_cast<DateCommandWhat>(result->value), DateCommandWhat::modificationDate);
    EXPECT_EQ(result->numberOfConsumedWords, 0);
    // The fallback needs at least one word to stand before.
    EXPECT_FALSE(dateTypeVariable({}));
    for (const std::string word : {"modified", "Changed", "edited"})
        EXPECT_EQ(DateCommandWhatFrom(SentenceWords(word).front()), DateCommandWhat::modificationDate)
            << word;
    EXPECT_EQ(DateCommandWhatFrom(SentenceWords("made").front()), DateCommandWhat::creationDate);
}

TEST(TemplateVariables, MonthNamesOfTheLanguage)
{
    const DateHelper english("en_US");
    // Months count from zero, so March is 2.
    EXPECT_EQ(english.monthIndexFromWord("march"), 2);
    EXPECT_EQ(english.monthIndexFromWord("mar"), 2);
    EXPECT_EQ(english.monthIndexFromWord("marc"), std::nullopt);
    // The lookup does not fold case, so a caller has to pass the word in lower case.
    EXPECT_EQ(english.monthIndexFromWord("March"), std::nullopt);
    EXPECT_EQ(english.monthSymbols.size(), 12u);
}

TEST(TemplateVariables, TablesHoldEveryName)
{
    const auto parsers = LanguageParse::variableParsers();
    // The size and the names work together: 17 entries and 17 different names found mean that the
    // table holds nothing else. A new parser has to be added in both places.
    EXPECT_EQ(parsers->size(), 17u);
    for (const std::string name :
         {"~string", "~uti", "~remembered", "~month", "~year", "~day", "~timeUnit", "~formattedDate",
          "~fixedNamedTimeRange", "~file size", "~extension", "~dateType", "~integer", "~regexVariable",
          "~scriptName", "~contentSearchFlags", "~varArg"})
        EXPECT_TRUE(parsers->count(name)) << name;
    const auto completors = LanguageParse::variableCompletors();
    EXPECT_EQ(completors->size(), 6u);
    for (const std::string name :
         {"~utiCompletor", "~remembered", "~month", "~dateType", "~scriptName", "~tagCompletor"})
        EXPECT_TRUE(completors->count(name)) << name;
    // Only existing names can be replaced.
    EXPECT_FALSE(LanguageParse::registerVariableParser("~nosuch", stringVariable));
    EXPECT_FALSE(LanguageParse::registerVariableCompletor(
        "~nosuch", [](SentenceComponentsView) { return std::optional<std::string>(); }));
}

TEST(UserRegex, CompilesAndMatchesUnderATimeLimit)
{
    EXPECT_FALSE(UserRegex::compile("[a-z", true));
    // The second argument makes the match ignore case: "^report" fits "Report 2024.pdf" here, but
    // not "Report" when it is false.
    const auto report = UserRegex::compile("^report.*\\.pdf$", true);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->matches("Report 2024.pdf"));
    EXPECT_FALSE(report->matches("annual report.pdf"));
    const auto exact = UserRegex::compile("^report", false);
    EXPECT_FALSE(exact->matches("Report"));

    // Catastrophic backtracking runs out of time instead of stalling the search, and counts as no match.
    const auto pathological = UserRegex::compile("^(a+)+$", false);
    ASSERT_TRUE(pathological);
    // The 40 letters can be split between the nested repeats in 2^39 ways, and the "!" makes each
    // of them fail at the end anchor. Without it the first greedy try succeeds at once.
    const std::string name(40, 'a');
    EXPECT_EQ(pathological->find(name + "!"), UserRegex::Outcome::timedOut);
    EXPECT_FALSE(pathological->matches(name + "!"));
    EXPECT_TRUE(pathological->matches(name));
}

} // namespace tarnivo

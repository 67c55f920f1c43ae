/*
 * Checks how dates are read from typed text, written back as text and turned into ranges of
 * seconds. Tests build a DateEnvironment first, because the locale, time zone and clock it
 * installs decide both the results and the expected values. DateEnvironment::local reads the
 * default zone, so expected instants have to be computed while that environment is alive. The
 * cases sit in tables whose rows run through one loop, with the row's text added to most failure
 * messages. The last test joins both directions by reading back what was written.
 */
#include "query/DAZDateFormatter.h"
#include "query/DateCommandWhat.h"
#include "query/DateCommandWhen.h"
#include "query/DateDetector.h"
#include "query/LanguageParse.h"
#include "tests/query/DateTestSupport.h"

#include <gtest/gtest.h>

namespace tarnivo {
namespace {

using testing::DateEnvironment;

// The locale decides which of the first two numbers is the month: "3/4" is 4 March in en_US and 3
// April in en_GB. A number too large for a month can still swap the order, so "25/12" in en_US is
// 25 December. Without a year the clock's year is used, here 2026.
TEST(DateDetector, MonthFirstAndDayFirstLocales)
{
    // An empty `days` means that no date may be found. The days stay strings here because their
    // instants depend on the zone, which is installed later, in the loop.
    struct Case {
        const char* locale;
        std::string text;
        std::vector<std::string> days;
    };
    // Impossible days must give nothing and not roll over: "2/29/2023" may not become 1 March.
    // Short years land in this century, so "1/2/3" is 2 January 2003. A first number too long for
    // a year is dropped while the rest is still read, which leaves 5 April of the clock's year for
    // the row with twenty nines.
    const std::vector<Case> cases = {
        {"en_US", "12/25/2024", {"2024-12-25"}},
        {"en_US", "25/12/2024", {"2024-12-25"}},
        {"en_US", "2024-12-25", {"2024-12-25"}},
        {"en_US", "12/25", {"2026-12-25"}},
        {"en_US", "25/12", {"2026-12-25"}},
        {"en_US", "3/4", {"2026-03-04"}},
        {"en_US", "12/25/24", {"2024-12-25"}},
        {"en_US", "1/2/3", {"2003-01-02"}},
        {"en_US", "2/29/2024", {"2024-02-29"}},
        {"en_US", "2/29/2023", {}},
        {"en_US", "4/31/2024", {}},
        {"en_US", "2024", {}},
        {"en_US", "12", {}},
        {"en_US", "today", {}},
        {"en_US", "3rd/4", {}},
        {"en_US", "0/4/2024", {}},
        {"en_US", "99999999999999999999/4/5", {"2026-04-05"}},
        {"en_GB", "3/4", {"2026-04-03"}},
        {"en_GB", "5/6/24", {"2024-06-05"}},
        {"en_GB", "25/12/2024", {"2024-12-25"}},
        // After the year, 12 fills the day and 25 the month: no date.
        {"en_GB", "2024/12/25", {}},
        {"de_DE", "05.03.2024", {"2024-03-05"}},
        {"de_DE", "31.04.2024", {}},
    };
    for (const auto& c : cases) {
        // Built anew for each row since the locale differs. Its destructor restores the previous
        // settings at the end of the pass, so rows can't influence one another.
        DateEnvironment environment(c.locale, "Europe/Berlin", "2026-02-11 09:30");
        std::vector<Date> expected;
        for (const auto& day : c.days)
            expected.push_back(DateEnvironment::local(day));
        // Dates are compared exactly, so a found date has to be midnight in Berlin and not just
        // some time on the right day.
        EXPECT_EQ(DateDetector::simpleDatesInString(c.text), expected) << c.locale << " " << c.text;
    }
}

// Expected strings are put together from formatDate under the same locale. Only the day words and
// the dropped year are spelled out here, so the test doesn't depend on the punctuation or spaces
// that ICU picks for a style.
TEST(DAZDateFormatter, RelativeDaysAndTheCurrentYear)
{
    // Must come before the formatters, which take their year from the clock when they are made. It
    // needs a name because the clock is moved further down.
    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    const auto icu = [](const std::string& local, DateFormatStyle date, DateFormatStyle time) {
        return formatDate(DateEnvironment::local(local), date, time);
    };
    using S = DateFormatStyle;
    const DAZDateFormatter shortTime(S::shortStyle, S::shortStyle);
    // For a date with a day word the time is expected in the short style, even though this
    // formatter was made with the medium one; see its "Tomorrow" row.
    const DAZDateFormatter longTime(S::longStyle, S::mediumStyle);
    const DAZDateFormatter dateOnly(S::shortStyle, S::none);
    const DAZDateFormatter longDate(S::longStyle, S::none);
    // The formatter is held by reference, so the formatters have to be declared before the table
    // and outlive it.
    struct Case {
        const DAZDateFormatter& formatter;
        std::string local;
        std::string expected;
    };
    const std::string thisYearLong = icu("2026-03-20 14:05", S::longStyle, S::mediumStyle);
    // This has to stop the test: without a match, find returns npos and the replace below would
    // throw. The spaces on both sides are part of the search, so a year at the end of the text
    // doesn't match.
    ASSERT_NE(thisYearLong.find(" 2026 "), std::string::npos) << thisYearLong;
    std::string withoutYear = thisYearLong;
    // Six characters, the year and both its spaces, become one space. Text such as "20, 2026 at"
    // turns into "20, at", with the comma left in place.
    withoutYear.replace(withoutYear.find(" 2026 "), 6, " ");
    // Day words go by calendar day, not by distance in hours: 23:59 on the 10th is less than ten
    // hours before the clock's 09:30 and still "Yesterday", while 00:00 on the 11th is already
    // "Today". Two days ahead there is no word. The formatter without a time style writes the
    // plain date even for today.
    const std::vector<Case> cases = {
        {shortTime, "2026-02-11 14:05", "Today at " + icu("2026-02-11 14:05", S::none, S::shortStyle)},
        {shortTime, "2026-02-11 00:00", "Today at " + icu("2026-02-11 00:00", S::none, S::shortStyle)},
        {shortTime, "2026-02-10 23:59", "Yesterday at " + icu("2026-02-10 23:59", S::none, S::shortStyle)},
        {longTime, "2026-02-12 08:00", "Tomorrow at " + icu("2026-02-12 08:00", S::none, S::shortStyle)},
        {shortTime, "2026-02-13 08:00", icu("2026-02-13 08:00", S::shortStyle, S::shortStyle)},
        {dateOnly, "2026-02-11 14:05", icu("2026-02-11 14:05", S::shortStyle, S::none)},
        {longTime, "2026-03-20 14:05", withoutYear},
        {longTime, "2025-03-20 14:05", icu("2025-03-20 14:05", S::longStyle, S::mediumStyle)},
        // The year at the very end stays.
        {longDate, "2026-03-20 14:05", icu("2026-03-20 14:05", S::longStyle, S::none)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.formatter.dateToString(DateEnvironment::local(c.local)), c.expected) << c.local;

    // The day words follow the clock past midnight, and back, with the same formatter.
    const Date lateOnTheEleventh = DateEnvironment::local("2026-02-11 23:30");
    // The date stays fixed and only the clock moves, so a formatter that remembered the current
    // day from its construction or its first call would fail here.
    for (const auto& [now, word] : {std::pair{"2026-02-12 00:10", "Yesterday at "},
                                    std::pair{"2026-02-10 09:00", "Tomorrow at "},
                                    std::pair{"2026-02-11 23:59", "Today at "}}) {
        environment.setNow(now);
        EXPECT_EQ(shortTime.dateToString(lateOnTheEleventh),
                  word + icu("2026-02-11 23:30", S::none, S::shortStyle)) << now;
    }

    // A formatter keeps the year it was made in.
    environment.setNow("2027-01-02 10:00");
    EXPECT_EQ(longTime.dateToString(DateEnvironment::local("2026-03-20 14:05")), withoutYear);
    // 2027 is now the clock's year but not the formatter's, so the number stays. Taking the year
    // from the clock on each call would drop it here and keep it in the check above.
    EXPECT_EQ(longTime.dateToString(DateEnvironment::local("2027-03-01 00:00")),
              icu("2027-03-01 00:00", S::longStyle, S::mediumStyle)) << "the next year keeps its number";
}

// Ranges are pairs of whole seconds since 1970 whose end is where the next period starts. The date
// is chosen so that a fixed 86400 seconds and the real length of the day give different ends.
TEST(DateCommandWhen, RangesTextsAndDaylightSaving)
{
    // Sunday 29 March 2026, the day Berlin moves to summer time (23 hours long).
    DateEnvironment environment("en_GB", "Europe/Berlin", "2026-03-29 09:30");
    // Local times have no fraction of a second, so the cast from floating point loses nothing.
    const auto local = [](const std::string& text) { return static_cast<std::int64_t>(DateEnvironment::local(text)); };
    const std::int64_t now = local("2026-03-29 09:30");
    struct Case {
        DateCommandWhen when;
        DateRange range;
        std::string text;
    };
    // "today" starts at midnight and ends 86400 seconds later, which is 01:00 on 30 March because
    // this day lasts 82800 seconds; "tomorrow" starts at that same instant. Explicit ranges keep
    // the ends they were given. They are named when they fit a whole week, month or year: Monday
    // 23 to Monday 30 March is "this week", and a month outside the current year carries its year.
    // A range of one day has no such name and shows both ends.
    const std::vector<Case> cases = {
        {DateCommandWhen::relative(WhenType::ever), {-62135596800, 64092211200}, "ever"},
        {DateCommandWhen::relative(WhenType::now), {now - 60, now}, "now"},
        {DateCommandWhen::relative(WhenType::recent), {now - 3600, now}, "recent"},
        // A day is 86400 seconds from midnight, also on this one.
        {DateCommandWhen::relative(WhenType::today), {local("2026-03-29"), local("2026-03-29") + 86400}, "today"},
        {DateCommandWhen::relative(WhenType::yesterday), {local("2026-03-29") - 86400, local("2026-03-29")}, "yesterday"},
        {DateCommandWhen::relative(WhenType::tomorrow),
         {local("2026-03-29") + 86400, local("2026-03-29") + 172800},
         "tomorrow"},
        {DateCommandWhen::day(DateEnvironment::local("2024-03-05")),
         {local("2024-03-05"), local("2024-03-05") + 86400},
         "05/03/2024"},
        {DateCommandWhen::range({DateEnvironment::local("2026-03-01"), DateEnvironment::local("2026-04-01")}),
         {local("2026-03-01"), local("2026-04-01")},
         "march"},
        {DateCommandWhen::range({DateEnvironment::local("2026-03-23"), DateEnvironment::local("2026-03-30")}),
         {local("2026-03-23"), local("2026-03-30")},
         "this week"},
        {DateCommandWhen::range({DateEnvironment::local("2026-03-16"), DateEnvironment::local("2026-03-23")}),
         {local("2026-03-16"), local("2026-03-23")},
         "last week"},
        {DateCommandWhen::range({DateEnvironment::local("2026-03-29"), DateEnvironment::local("2026-03-30")}),
         {local("2026-03-29"), local("2026-03-30")},
         "29/03/2026 30/03/2026"},
        {DateCommandWhen::range({DateEnvironment::local("2023-01-01"), DateEnvironment::local("2024-01-01")}),
         {local("2023-01-01"), local("2024-01-01")},
         "2023"},
        {DateCommandWhen::range({DateEnvironment::local("2023-12-01"), DateEnvironment::local("2024-01-01")}),
         {local("2023-12-01"), local("2024-01-01")},
         "december 2023"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.when.timeIntervalDateRange(), c.range) << c.text;
        EXPECT_EQ(c.when.toString(), c.text);
    }
    // The day of the change itself is 23 hours long.
    EXPECT_EQ(local("2026-03-30") - local("2026-03-29"), 82800);
    // The text "today" comes from the kind of the value, not from the names given to matching
    // ranges, so there is no range text to return.
    EXPECT_FALSE(DateCommandWhen::relative(WhenType::today).canonicalRangeText());
    // An end before the start is raised to the start: {10, 5} becomes the empty span {10, 10}, so
    // the length can't be negative.
    EXPECT_EQ(DateCommandWhen::range({10, 5}).dateRange(), (DateSpan{10, 10}));
}

// Each parser gets the words still to be read and returns either nothing or a value with the
// number of words it used. The caller relies on that number to know where to go on.
TEST(DateVariables, WordsOfTheDatePhrases)
{
    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    const auto parsers = LanguageParse::variableParsers();
    struct Case {
        std::string variable;
        std::string word;
        bool read;
    };
    // Both limits are inclusive: 1970 to 2999 for years and 1 to 31 for days. A leading plus sign
    // is accepted. Units may be plural and in any case, but only one "s" is taken off, so "dayss"
    // fails. "now" and "ever" are not read by this variable, though both are valid WhenType
    // values.
    const std::vector<Case> cases = {
        {"~year", "1970", true},  {"~year", "2999", true},       {"~year", "1969", false},
        {"~year", "3000", false}, {"~year", "+2020", true},      {"~year", "20x0", false},
        {"~day", "1", true},      {"~day", "31", true},          {"~day", "0", false},
        {"~day", "32", false},    {"~timeUnit", "weeks", true},  {"~timeUnit", "Minute", true},
        {"~timeUnit", "fortnight", false}, {"~timeUnit", "dayss", false},
        {"~fixedNamedTimeRange", "recent", true}, {"~fixedNamedTimeRange", "Yesterday", true},
        {"~fixedNamedTimeRange", "now", false},   {"~fixedNamedTimeRange", "ever", false},
        {"~formattedDate", "12/25/2024", true},   {"~formattedDate", "2/30/2024", false},
    };
    for (const auto& c : cases) {
        // The extra word "next" shows that a parser stops after its own word; the count must stay
        // 1 with more text behind it.
        const auto result = parsers->at(c.variable)(SentenceWords(c.word + " next"));
        EXPECT_EQ(result.has_value(), c.read) << c.variable << " " << c.word;
        if (result) {
            EXPECT_EQ(result->numberOfConsumedWords, 1);
        }
        // With no words left a parser has to return nothing instead of reading a first word that
        // isn't there.
        EXPECT_FALSE(parsers->at(c.variable)({}));
    }
    const auto unit = parsers->at("~timeUnit")(SentenceWords("weeks"));
    // The cast also checks the stored type: it throws if the parser put anything but a
    // CalendarComponent into the value.
    EXPECT_EQ(std::any_cast<CalendarComponent>(unit->value), CalendarComponent::weekOfYear);
    const auto day = parsers->at("~formattedDate")(SentenceWords("12/25/2024"));
    EXPECT_EQ(std::any_cast<DateCommandWhen>(day->value).specificDay(), DateEnvironment::local("2024-12-25"));

    // The date kind words, "accessed" included, and their completion.
    EXPECT_EQ(DateCommandWhatFrom(SentenceWords("EDITED").front()), DateCommandWhat::modificationDate);
    EXPECT_EQ(DateCommandWhatFrom(SentenceWords("accessed").front()), DateCommandWhat::accessDate);
    const auto completors = LanguageParse::variableCompletors();
    struct Completion {
        std::string variable;
        std::string typed;
        std::optional<std::string> completed;
    };
    // A word that is already complete, such as "made" or "december", gets no completion. "acc"
    // gets none either, although "accessed" is read as a date kind above. The "~month" entry
    // offers more than months: "e" gives "ever", and "m" gives "modified" before any month. Case
    // counts here, so "Feb" finds nothing where "feb" does.
    const std::vector<Completion> completions = {
        {"~dateType", "c", "changed"}, {"~dateType", "mod", "modified"}, {"~dateType", "made", std::nullopt},
        {"~dateType", "x", std::nullopt}, {"~dateType", "acc", std::nullopt}, {"~month", "feb", "february"},
        {"~month", "e", "ever"},          {"~month", "m", "modified"},        {"~month", "december", std::nullopt},
        {"~month", "Feb", std::nullopt},
    };
    for (const auto& c : completions)
        EXPECT_EQ(completors->at(c.variable)(SentenceWords(c.typed)), c.completed) << c.variable << " " << c.typed;
    EXPECT_EQ(completors->at("~month")({}), std::nullopt);
}

// Writes a day in the locale's own form and reads it back, which fails if writer and reader
// disagree on the order of the parts, the separator or the century.
TEST(DateCommandWhen, WrittenDaysReadBackInEachLocale)
{
    for (const char* locale : {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP", "sv_SE", "nl_NL"}) {
        DateEnvironment environment(locale, "Europe/Berlin", "2026-02-11 09:30");
        // Midnight on 1 January 1970 in Berlin is -3600 seconds, so a negative value is covered. 5
        // March shows up swapped parts, as it would come back as 3 May. 2099 checks that a far
        // year survives being written.
        for (const char* day : {"1970-01-01", "2024-03-05", "2026-12-31", "2099-07-04"}) {
            const auto when = DateCommandWhen::day(DateEnvironment::local(day));
            const auto read = DateVariables::formattedDateVariable(SentenceWords(when.toString()));
            // Ends the test before the empty result would be read on the next line; the
            // environment is still restored on the way out.
            ASSERT_TRUE(read) << locale << " " << when.toString();
            EXPECT_EQ(std::any_cast<DateCommandWhen>(read->value).specificDay(), when.specificDay())
                << locale << " " << when.toString();
        }
    }
}

} // namespace
} // namespace tarnivo

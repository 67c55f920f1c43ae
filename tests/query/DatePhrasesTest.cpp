/*
 * Follows date commands from the phrase in a query to the seconds they search and their verdicts
 * on items. dateCommandOf() parses a phrase and rangeOf() reads the resulting bounds, while
 * bound() and expandDays() turn the tables' short notation into the values to compare.
 * DateEnvironment sets the locale, time zone and present moment, so it has to exist before phrases
 * are parsed or bounds worked out. The later tests call DateCommandCreator and DateCommand
 * directly, for arguments that no phrase would produce and for dates read from a real file.
 */
#include "query/DAZDateFormatter.h"
#include "query/DateCommand.h"
#include "query/DateCommandCreator.h"
#include "query/QuerySearchArguments.h"
#include "protocol/SearchResult.h"
#include "tests/core/TempFolder.h"
#include "tests/query/DateTestSupport.h"
#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

namespace tarnivo {
namespace {

using testing::DateEnvironment;

// "now", "now-N" (seconds) or a local day "YYYY-MM-DD".
std::int64_t bound(const std::string& text)
{
    // "now" is three characters and the minus the fourth, so the number starts at index 4:
    // "now-3600" is one hour ago. The cast drops any fraction of a second.
    if (text.starts_with("now"))
        return static_cast<std::int64_t>(dateNow()) - (text.size() > 3 ? std::stoll(text.substr(4)) : 0);
    return static_cast<std::int64_t>(DateEnvironment::local(text));
}

// "{YYYY-MM-DD}" stands for that day as the American short style writes it with its whole year.
std::string expandDays(std::string text)
{
    // Each pass replaces the first pair of braces, so the loop ends when none is left. The 12
    // characters replaced are the ten of the day and its two braces. Going through stoi drops
    // leading zeros: "{2024-03-05}" becomes "3/5/2024".
    for (auto open = text.find('{'); open != std::string::npos; open = text.find('{')) {
        const std::string day = text.substr(open + 1, 10);
        text.replace(open, 12,
                     std::to_string(std::stoi(day.substr(5, 2))) + "/" + std::to_string(std::stoi(day.substr(8, 2))) +
                         "/" + day.substr(0, 4));
    }
    return text;
}

// The one date command made of the phrase, or null.
std::shared_ptr<Command> dateCommandOf(const std::string& phrase)
{
    // Nothing stands before the colon, so the phrase is the entire query.
    const auto made = testing::recogniseCommands(": " + phrase).commands;
    // A phrase that falls apart into two commands gives null as well, so a partly understood
    // phrase does not count as read.
    if (made.size() != 1 || !dynamic_cast<const DateCommand*>(made.front().get()))
        return nullptr;
    return made.front();
}

DateRange rangeOf(const Command& command)
{
    QuerySearchArguments arguments;
    command.commandImpQuerySearchArguments(arguments);
    // Takes the modification range first, then the creation range. {-1, -1} stands for neither,
    // which is also the result for a command on access dates.
    return arguments.modificationDate.value_or(arguments.creationDate.value_or(DateRange{-1, -1}));
}

TEST(DatePhrases, EveryCreatorFromQueryText)
{
    // Wednesday 11 February 2026, 09:30 in New York; the American week starts on Sunday.
    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    // text is what the command must write, with days in braces for expandDays(); from and to are
    // in the notation of bound(), the end being exclusive. The empty defaults let a refused phrase
    // leave both out.
    struct Case {
        std::string phrase;
        std::string text; // empty: no command
        std::string from{}, to{};
    };
    // Counted units have fixed lengths: 2 weeks are 14 * 86400 = 1209600 seconds and 3 months are
    // 90 days, 7776000 seconds. A named month that lies ahead is taken from last year, so "march"
    // is March 2025. "after" begins where the named span ends, 2024-01-01 for 2023; the end of
    // 2026 lies ahead, so "after 2026" begins at its start. "before march" ends at this year's
    // March, although that is still to come.
    const std::vector<Case> cases = {
        {"modified today", "modified today", "2026-02-11", "2026-02-12"},
        {"created yesterday", "created yesterday", "2026-02-10", "2026-02-11"},
        {"tomorrow", "modified tomorrow", "2026-02-12", "2026-02-13"},
        {"recent", "modified recent", "now-3600", "now"},
        {"modified 3/5/2024", "modified {2024-03-05}", "2024-03-05", "2024-03-06"},
        {"edited on 3/5/2024", "modified {2024-03-05}", "2024-03-05", "2024-03-06"},
        {"modified 3/5/2024 3/9/2024", "modified {2024-03-05} {2024-03-09}", "2024-03-05", "2024-03-09"},
        {"modified from 3/5/2024 to 3/9/2024", "modified {2024-03-05} {2024-03-09}", "2024-03-05", "2024-03-09"},
        {"modified from 3/9/2024 to 3/5/2024", ""},
        {"modified from 3/5/2024 to 3/5/2024", ""},
        {"modified this week", "modified this week", "2026-02-08", "2026-02-15"},
        {"modified this month", "modified february", "2026-02-01", "2026-03-01"},
        {"made this year", "created 2026", "2026-01-01", "2027-01-01"},
        {"modified this day", ""},
        {"modified this hour", ""},
        {"modified last week", "modified last week", "2026-02-01", "2026-02-08"},
        {"modified last month", "modified january", "2026-01-01", "2026-02-01"},
        {"modified last year", "modified 2025", "2025-01-01", "2026-01-01"},
        {"modified last minute", ""},
        {"modified last 2 weeks", "modified {2026-01-28} {2026-02-11}", "now-1209600", "now"},
        {"modified in the last 3 months", "modified {2025-11-13} {2026-02-11}", "now-7776000", "now"},
        {"modified last 0 days", "modified {2026-02-11} {2026-02-11}", "now", "now"},
        {"modified last -1 days", ""},
        {"modified march", "modified march 2025", "2025-03-01", "2025-04-01"},
        {"modified in january", "modified january", "2026-01-01", "2026-02-01"},
        {"modified in march 2020", "modified march 2020", "2020-03-01", "2020-04-01"},
        {"modified in 2016", "modified 2016", "2016-01-01", "2017-01-01"},
        {"modified from january to february", "modified {2026-01-01} {2026-03-01}", "2026-01-01", "2026-03-01"},
        {"modified from march 2020 to may", "modified {2020-03-01} {2026-06-01}", "2020-03-01", "2026-06-01"},
        {"modified from march to may 2020", "modified {2020-03-01} {2020-06-01}", "2020-03-01", "2020-06-01"},
        {"modified from march 2020 to may 2021", "modified {2020-03-01} {2021-06-01}", "2020-03-01", "2021-06-01"},
        {"modified from march 2020 to 2022", "modified {2020-03-01} {2023-01-01}", "2020-03-01", "2023-01-01"},
        {"modified in 2020 from march to may", "modified {2020-03-01} {2020-06-01}", "2020-03-01", "2020-06-01"},
        {"modified from january 15 to february", "modified {2026-01-15} {2026-03-01}", "2026-01-15", "2026-03-01"},
        {"modified from 2020 to 2022", "modified {2020-01-01} {2023-01-01}", "2020-01-01", "2023-01-01"},
        {"modified on 31 january", "modified {2026-01-31} {2026-02-01}", "2026-01-31", "2026-02-01"},
        // Day 31 of April rolls over to 1 May, which lies ahead: last year's.
        {"modified on 31 april", "modified {2025-05-01} {2025-05-02}", "2025-05-01", "2025-05-02"},
        {"modified after 3/5/2024", "modified {2024-03-05} {2026-02-11}", "2024-03-05", "now"},
        {"after 2023", "modified {2024-01-01} {2026-02-11}", "2024-01-01", "now"},
        {"after 2026", "modified {2026-01-01} {2026-02-11}", "2026-01-01", "now"},
        {"after march", "modified {2025-04-01} {2026-02-11}", "2025-04-01", "now"},
        {"created before 3/5/2024", "created {1970-01-01} {2024-03-05}", "1970-01-01", "2024-03-05"},
        {"created before 2024", "created {1970-01-01} {2024-01-01}", "1970-01-01", "2024-01-01"},
        {"created before 1970", "created {1970-01-01} {1970-01-01}", "1970-01-01", "1970-01-01"},
        {"before march", "modified {1970-01-01} {2026-03-01}", "1970-01-01", "2026-03-01"},
        {"modified in 1969", ""},
    };
    for (const auto& c : cases) {
        const auto command = dateCommandOf(c.phrase);
        // Checks made against refused in one step and stops the test on a mismatch, because the
        // command is dereferenced below.
        ASSERT_EQ(command != nullptr, !c.text.empty()) << c.phrase;
        if (!command)
            continue;
        const std::string text = expandDays(c.text);
        EXPECT_EQ(command->commandToString(), text) << c.phrase;
        EXPECT_EQ(rangeOf(*command), (DateRange{bound(c.from), bound(c.to)})) << c.phrase;

        // The text form reads back as the same command, unless the span is empty.
        if (c.from == c.to)
            continue;
        // An empty span such as "last 0 days" never gets here: its text would name the same day
        // twice, and a range from a day to itself is refused.
        const auto again = dateCommandOf(text);
        ASSERT_TRUE(again) << text;
        EXPECT_EQ(again->commandToString(), text);
        // Days in a text carry no time. "last 2 weeks" starts on 28 January at 09:30 but is
        // written as that day alone, so spans that touch the present moment are compared by text
        // and not by seconds.
        if (!c.to.starts_with("now") && !c.from.starts_with("now")) {
            EXPECT_EQ(rangeOf(*again), rangeOf(*command)) << text;
        }
    }
}

TEST(DatePhrases, RangesThatDependOnTheDayAsked)
{
    struct Case {
        std::string now, phrase, from, to;
    };
    // Each row asks on a day where the arithmetic could slip. In January the last month belongs to
    // the year before. On 31 July the day number does not exist in June, which must not move the
    // end from 1 June. "from may to march" would end on 1 April, before its start, so it becomes
    // the empty range at 1 May.
    const std::vector<Case> cases = {
        {"2026-01-20 10:00", "modified last month", "2025-12-01", "2026-01-01"},
        {"2026-03-15 10:00", "modified last month", "2026-02-01", "2026-03-01"},
        {"2025-06-01 10:00", "modified last year", "2024-01-01", "2025-01-01"},
        {"2026-06-10 10:00", "modified on 31 april", "2026-05-01", "2026-05-02"},
        {"2026-12-31 10:00", "modified on 31 december", "2026-12-31", "2027-01-01"},
        {"2026-12-10 10:00", "modified from may to march", "2026-05-01", "2026-05-01"},
        {"2026-12-10 10:00", "modified from march 2020 to may", "2020-03-01", "2026-06-01"},
        {"2026-07-31 10:00", "modified from march 2020 to may", "2020-03-01", "2026-06-01"},
    };
    for (const auto& c : cases) {
        // A new environment for each case, in place before the phrase is parsed and until bound()
        // has run, so both sides use the same clock.
        DateEnvironment environment("en_US", "America/New_York", c.now);
        const auto command = dateCommandOf(c.phrase);
        ASSERT_TRUE(command) << c.phrase;
        EXPECT_EQ(rangeOf(*command), (DateRange{bound(c.from), bound(c.to)})) << c.now << " " << c.phrase;
    }
}

TEST(DatePhrases, FactoryRefusesValuesOfTheWrongKind)
{
    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    const DateCommandCreator creator;
    // Has to be changed together with the list of names whenever a kind of phrase is added or
    // removed.
    EXPECT_EQ(creator.commandNames().size(), 22u);
    const auto what = DateCommandWhat::modificationDate;
    struct Case {
        std::string name;
        CommandArgs args;
        bool made;
    };
    // Arguments are refused for their type, their number or their value. The year "2020" as a
    // string is no number, a missing year is not filled in, and the date to test has to come
    // first. A count of -1 and the unit day in "thisTimeUnit" have the right types but are refused
    // all the same. A range takes one date or two, not three.
    const std::vector<Case> cases = {
        {"monthYear", {what, std::int64_t{3}, std::int64_t{2020}}, true},
        {"monthYear", {what, std::int64_t{3}, std::string("2020")}, false},
        {"monthYear", {what, std::int64_t{3}}, false},
        {"monthYear", {std::int64_t{3}, std::int64_t{2020}}, false},
        {"noSuchPhrase", {what, std::int64_t{2020}}, false},
        {"thisTimeUnit", {what, CalendarComponent::day}, false},
        {"lastNDateUnit", {what, std::int64_t{-1}, CalendarComponent::day}, false},
        {"afterDate", {what, DateCommandWhen::relative(WhenType::today)}, false},
        {"specificDateRange", {what, DateCommandWhen::relative(WhenType::today)}, true},
        {"specificDateRange",
         {what, DateCommandWhen::day(0), DateCommandWhen::day(86400), DateCommandWhen::day(172800)},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(creator.create(c.name, c.args, {}) != nullptr, c.made) << c.name << " " << c.args.size();
}

TEST(DatePhrases, ExtremeCountsNeitherWrapNorStop)
{
    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    const DateCommandCreator creator;
    // This many years in seconds does not fit into 64 bits. The product has to stop at a limit,
    // since a wrapped one could put the start of the window after its end.
    const auto command =
        creator.create("lastNDateUnit", {DateCommandWhat::modificationDate, INT64_MAX, CalendarComponent::year}, {});
    ASSERT_TRUE(command);
    // The window starts at the distant past, the start of year 1.
    EXPECT_EQ(rangeOf(*command), (DateRange{-62135596800, bound("now")}));
    // The number in the phrase is INT64_MAX written out. Minutes are far shorter than years, yet
    // both windows are cut off at the same start, so the texts agree.
    EXPECT_EQ(dateCommandOf("modified last 9223372036854775807 minutes")->commandToString(),
              command->commandToString());
}

TEST(DateCommand, ReadsTheDatesAListingLeftUnread)
{
    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    test::TempFolder folder;
    const auto path = (folder.path / "notes.txt").string();
    std::ofstream(path) << "x";
    // The first entry is the access time, the second the modification time. Both are one hour
    // after local midnight and so inside today.
    const timespec times[2] = {{bound("2026-02-11") + 3600, 0}, {bound("2026-02-11") + 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    DateCommand modifiedToday(DateCommandWhen::relative(WhenType::today), DateCommandWhat::modificationDate);

    // The flag says that the dates were not filled in, so the verdict has to come from the file
    // itself.
    SearchResult listed({.path = path, .isRegularFile = true, .attributesUnread = true});
    EXPECT_EQ(modifiedToday.commandImpApply(listed, nullptr, QueryContainer()), CommandApplyResult::accept);
    // Reading the file also stores its dates in the result and clears the flag, so whoever looks
    // at the result next finds them there.
    EXPECT_FALSE(listed.attributesUnread);
    EXPECT_EQ(listed.modDate, bound("2026-02-11") + 3600);

    // Gone since it was listed: nothing to judge by.
    SearchResult gone({.path = path + ".old", .isRegularFile = true, .attributesUnread = true});
    EXPECT_EQ(modifiedToday.commandImpApply(gone, nullptr, QueryContainer()), CommandApplyResult::exclude);
}

TEST(DateCommand, VerdictsSearchArgumentsAndReplacement)
{
    DateEnvironment environment("en_US", "America/New_York", "2026-02-11 09:30");
    const DateCommand modified(DateCommandWhen::relative(WhenType::today), DateCommandWhat::modificationDate);
    const DateCommand created(DateCommandWhen::relative(WhenType::today), DateCommandWhat::creationDate);
    DateCommand accessed(DateCommandWhen::relative(WhenType::today), DateCommandWhat::accessDate);
    // Lower bound included, upper bound not.
    const DateRange today{bound("2026-02-11"), bound("2026-02-12")};

    struct Case {
        DateCommandWhat what;
        std::int64_t at;
        CommandApplyResult expected;
    };
    // Tries both edges: the last second before midnight still counts as today, midnight itself
    // belongs to tomorrow. Access dates are held to the same edges, although they never reach the
    // search arguments.
    const std::vector<Case> cases = {
        {DateCommandWhat::modificationDate, today.lowerBound, CommandApplyResult::accept},
        {DateCommandWhat::modificationDate, today.upperBound - 1, CommandApplyResult::accept},
        {DateCommandWhat::modificationDate, today.upperBound, CommandApplyResult::exclude},
        {DateCommandWhat::modificationDate, today.lowerBound - 1, CommandApplyResult::exclude},
        {DateCommandWhat::creationDate, today.lowerBound, CommandApplyResult::accept},
        {DateCommandWhat::creationDate, today.upperBound, CommandApplyResult::exclude},
        {DateCommandWhat::accessDate, today.lowerBound, CommandApplyResult::accept},
        {DateCommandWhat::accessDate, today.upperBound, CommandApplyResult::exclude},
    };
    for (const auto& c : cases) {
        DateCommand command(DateCommandWhen::relative(WhenType::today), c.what);
        // Only the tested date is set; the others lie far outside.
        SearchResult item;
        // A command that looked at the wrong field would find 1970 there and fail the rows that
        // expect accept.
        item.modDate = item.creationDate = item.lastAccessDate = 0;
        (c.what == DateCommandWhat::modificationDate ? item.modDate
         : c.what == DateCommandWhat::creationDate   ? item.creationDate
                                                     : item.lastAccessDate) = c.at;
        EXPECT_EQ(command.commandImpApply(item, nullptr, QueryContainer()), c.expected)
            << command.debugDescription() << " " << c.at;
    }

    // "now" and "recent" end before the present second.
    DateCommand now(DateCommandWhen::relative(WhenType::now), DateCommandWhat::modificationDate);
    SearchResult item;
    item.modDate = bound("now");
    EXPECT_EQ(now.commandImpApply(item, nullptr, QueryContainer()), CommandApplyResult::exclude);
    item.modDate = bound("now-60");
    EXPECT_EQ(now.commandImpApply(item, nullptr, QueryContainer()), CommandApplyResult::accept);

    QuerySearchArguments arguments;
    // The search arguments get no range for access dates, so these are judged item by item in
    // commandImpApply().
    accessed.commandImpQuerySearchArguments(arguments);
    EXPECT_EQ(arguments, QuerySearchArguments());
    // Puts a day in 2024 into the arguments first. The command for today then replaces that range;
    // cutting the two ranges against each other would leave nothing. The creation range has a
    // field of its own and does not disturb the other.
    DateCommand(DateCommandWhen::day(bound("2024-03-05")), DateCommandWhat::modificationDate)
        .commandImpQuerySearchArguments(arguments);
    modified.commandImpQuerySearchArguments(arguments);
    created.commandImpQuerySearchArguments(arguments);
    EXPECT_EQ(arguments.modificationDate, today);
    EXPECT_EQ(arguments.creationDate, today);

    const DateCommand otherDay(DateCommandWhen::day(1000), DateCommandWhat::modificationDate);
    // Two different single days may replace each other: what counts is the kind of date and which
    // date is tested, not the day itself. The next two checks change one of these at a time.
    EXPECT_TRUE(DateCommand(DateCommandWhen::day(0), DateCommandWhat::modificationDate).isReplaceableWith(otherDay));
    EXPECT_FALSE(modified.isReplaceableWith(created));
    EXPECT_FALSE(modified.isReplaceableWith(otherDay));

    const auto copy = modified.copy();
    EXPECT_EQ(copy->commandToString(), modified.commandToString());
    // The copy writes the same text but is a separate object with an id of its own.
    EXPECT_NE(copy->id(), modified.id());
    EXPECT_TRUE(copy->commandConsumedParts().empty());

    // The example shows the present day, so the expected text is built from the clock and the
    // locale instead of being written out.
    EXPECT_EQ(created.commandExample(),
              "created " + formatDate(dateNow(), DateFormatStyle::shortStyle, DateFormatStyle::none));
    // The access-date command's text form reads back as an access-date command.
    EXPECT_EQ(accessed.commandToString(), "accessed today");
    const auto back = dateCommandOf("accessed today");
    ASSERT_TRUE(back);
    // rangeOf() would give {-1, -1} for both commands and prove nothing, so their descriptions are
    // compared.
    EXPECT_EQ(back->debugDescription(), accessed.debugDescription());
}

} // namespace
} // namespace tarnivo

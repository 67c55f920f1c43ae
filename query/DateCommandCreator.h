#pragma once

#include "query/CommandFactory.h"
#include "query/DateCommandWhat.h"
#include "query/DateCommandWhen.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

// The factory of the 22 date phrases ("modified today", "created before 2024", "in march 2020"), with the
// calendar ranges they and the canonical range texts rest on.
class DateCommandCreator final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override;
    // The first value is the DateCommandWhat; the others as the phrase's variables give them. Null for a
    // name outside the table, a missing value or one of another kind, and a span that cannot be formed.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;

    // A command over [from, to) through dateRange(from, to); empty when there is no range.
    static std::vector<std::shared_ptr<Command>> twoDatesToCommand(const DateComponents& from,
                                                                   const DateComponents& to, DateCommandWhat what);
    // The words completed at the month position: date kinds, relative words, units, then the month names.
    static std::vector<std::string> commandAutoCompletionWords();

    // The calendar unit (week: from 00:00 of the locale's first weekday) that holds the present moment.
    static std::optional<DateSpan> thisUnitRange(CalendarComponent unit);
    // The week before the present one.
    static std::optional<DateSpan> lastWeekRange();
    // From the first components to the second; a start still ahead moves back one year and its end with it;
    // an end before the start gives the empty range at the start.
    static std::optional<DateSpan> dateRange(const DateComponents& from, const DateComponents& to);
    static std::optional<DateSpan> wholeYearRange(std::int64_t year);
    // The year is the present one when none is given.
    static std::optional<DateSpan> wholeMonthRange(std::int64_t month, std::optional<std::int64_t> year);
};

} // namespace tarnivo

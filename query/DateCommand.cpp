/*
 * Tests a found item's modification, creation or last access date against a span of time, and
 * supplies the editor row that changes both the date tested and the span. The span's range goes
 * into the search arguments for two of the date kinds, and commandImpApply checks each item it is
 * given against the range for all three. DateCommandRow holds its own copy of the picker values
 * and writes to the command from setValue: the date kind directly, the span through apply().
 */
#include "query/DateCommand.h"
#include "query/DateHelper.h"

#include <algorithm>

#include "query/DAZDateFormatter.h"
#include "protocol/SearchResult.h"

namespace tarnivo {

std::string DateCommand::commandToString() const
{
    return DateCommandWhatWord(what) + " " + when.toString();
}

std::string DateCommand::commandExample() const
{
    return DateCommandWhatWord(what) + " " +
           formatDate(dateNow(), DateFormatStyle::shortStyle, DateFormatStyle::none);
}

void DateCommand::commandImpQuerySearchArguments(QuerySearchArguments& to) const
{
    const DateRange range = when.timeIntervalDateRange();
    if (what == DateCommandWhat::modificationDate)
        to.modificationDate = range;
    else if (what == DateCommandWhat::creationDate)
        to.creationDate = range;
}

CommandApplyResult DateCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&)
{
    // Attributes not read yet are fetched here, before the dates are looked at. An item whose read
    // fails is rejected, as there is no date to compare.
    if (to.attributesUnread && !to.readListedAttributes())
        return CommandApplyResult::exclude;
    const DateRange range = when.timeIntervalDateRange();
    const std::int64_t value = what == DateCommandWhat::modificationDate ? to.modDate
                               : what == DateCommandWhat::creationDate   ? to.creationDate
                                                                         : to.lastAccessDate;
    // The lower bound belongs to the span and the upper does not, so an item dated exactly at
    // midnight counts for the day that begins and not for the one that ends.
    return range.lowerBound <= value && value < range.upperBound ? CommandApplyResult::accept
                                                                 : CommandApplyResult::exclude;
}

bool DateCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const DateCommand*>(&otherCmd);
    // Compares the date tested and the kind of span, not the span's dates: two commands with
    // different date ranges on the creation date are replaceable, while "today" and "yesterday"
    // are not.
    return other && other->what == what && other->when.when() == when.when();
}

std::shared_ptr<Command> DateCommand::copy() const
{
    return std::make_shared<DateCommand>(when, what);
}

std::optional<AvailableHelpFileNames> DateCommand::helpFileName() const
{
    return AvailableHelpFileNames::dateSearches;
}

std::string DateCommand::debugDescription() const
{
    // Indexed by the enumerator's value, so the order has to follow DateCommandWhat, and a kind
    // added there needs a name here.
    static constexpr const char* names[] = {"modificationDate", "creationDate", "accessDate"};
    return std::string(names[static_cast<int>(what)]) + " " + when.debugDescription();
}

// The date row: which date to test and the span. The pickers of a day and of a range keep what they
// show while another kind is chosen; it reaches the command when the user chooses that kind.
class DateCommandRow final : public CommandRow {
  public:
    // The values are the positions of the controls in controls(), so both have to keep the same
    // order.
    enum Control : std::size_t { what, when, day, from, to };

    explicit DateCommandRow(DateCommand& command) : command(command)
    {
        auto calendar = currentCalendar();
        const Date now = dateNow();
        const Date today = startOfDay(*calendar, now).value_or(now);
        // Starting values for pickers the command has no date for: the day is today, and the range
        // runs from today's start to tomorrow's, one whole day.
        specificDay = rangeStart = today;
        rangeEnd = startOfDay(*calendar, now, 1).value_or(now);
        // Showing the row takes the command's values and leaves its span as it was.
        selectedWhen = command.when.when();
        if (const auto& range = command.when.dateRange()) {
            rangeStart = range->lowerBound;
            rangeEnd = range->upperBound;
        }
        if (selectedWhen == WhenType::specificDay)
            specificDay = command.when.specificDay().value_or(today);
    }

    std::vector<RowControl> controls() const override
    {
        using Kind = RowControl::Kind;
        return {
            {.kind = Kind::choice, .title = "Date", .choices = {"modified", "created", "accessed"}},
            {.kind = Kind::choice,
             .choices = {"now", "recent", "today", "yesterday", "tomorrow", "specific day", "date range"},
             .width = 125},
            {.kind = Kind::date, .visible = selectedWhen == WhenType::specificDay},
            {.kind = Kind::date, .title = "from", .width = 150, .visible = selectedWhen == WhenType::dateRange},
            {.kind = Kind::date, .title = "to", .width = 150, .visible = selectedWhen == WhenType::dateRange},
        };
    }

    RowValue value(std::size_t control) const override
    {
        switch (control) {
        case what: return std::int64_t(command.what);
        // "ever" has no entry.
        case when: return std::int64_t(selectedWhen) - 1;
        case day: return std::int64_t(specificDay);
        case from: return std::int64_t(rangeStart);
        case to: return std::int64_t(rangeEnd);
        default: return std::string();
        }
    }

    void setValue(std::size_t control, const RowValue& value) override
    {
        const auto* n = std::get_if<std::int64_t>(&value);
        if (!n)
            return;
        switch (control) {
        // The date kind is independent of the span, so it is written at once and apply() is not
        // called.
        case what:
            if (*n >= 0 && *n <= std::int64_t(DateCommandWhat::accessDate))
                command.what = DateCommandWhat(*n);
            return;
        // An entry's index is one less than its WhenType, the reverse of value(): index 0 becomes
        // WhenType(1), and the highest index let through becomes WhenType::dateRange.
        case when:
            if (*n < 0 || *n >= std::int64_t(WhenType::dateRange))
                return;
            selectedWhen = WhenType(*n + 1);
            break;
        case day: specificDay = Date(*n); break;
        case from: rangeStart = Date(*n); break;
        case to: rangeEnd = Date(*n); break;
        default: return;
        }
        apply(control);
    }

  private:
    // Writes the span only when the changed control belongs to the chosen kind. A day picked while
    // "date range" is chosen alters specificDay alone, and the command's span stays as it was.
    void apply(std::size_t changed)
    {
        if (selectedWhen == WhenType::dateRange) {
            // An end before the start is raised to the start in the command only; rangeEnd keeps
            // the picked date. From 10 May to 5 May stores 10 May twice, and moving the start to 1
            // May then brings 5 May back as the end.
            if (changed == when || changed == from || changed == to)
                command.when = DateCommandWhen::range({rangeStart, std::max(rangeStart, rangeEnd)});
        } else if (selectedWhen == WhenType::specificDay) {
            if (changed == when || changed == day)
                command.when = DateCommandWhen::day(specificDay);
        } else if (changed == when) {
            // These kinds carry no date of their own, so only choosing the kind writes a span.
            command.when = DateCommandWhen::relative(selectedWhen);
        }
    }

    DateCommand& command;
    WhenType selectedWhen = WhenType::today;
    Date specificDay = 0;
    Date rangeStart = 0;
    Date rangeEnd = 0;
};

std::shared_ptr<CommandRowEditorView> DateCommand::commandRowEditorView()
{
    return std::make_shared<DateCommandRow>(*this);
}

} // namespace tarnivo

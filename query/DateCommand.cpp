#include "query/DateCommand.h"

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
    const DateRange range = when.timeIntervalDateRange();
    const std::int64_t value = what == DateCommandWhat::modificationDate ? to.modDate
                               : what == DateCommandWhat::creationDate   ? to.creationDate
                                                                         : to.lastAccessDate;
    return range.lowerBound <= value && value < range.upperBound ? CommandApplyResult::accept
                                                                 : CommandApplyResult::exclude;
}

bool DateCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const DateCommand*>(&otherCmd);
    return other && other->what == what && other->when.when() == when.when();
}

std::shared_ptr<Command> DateCommand::copy() const
{
    return std::make_shared<DateCommand>(when, what);
}

std::optional<AvailableHelpFileNames> DateCommand::helpFileName() const
{
    return static_cast<AvailableHelpFileNames>(3); // "Date Searches.rtf"
}

std::string DateCommand::debugDescription() const
{
    static constexpr const char* names[] = {"modificationDate", "creationDate", "accessDate"};
    return std::string(names[static_cast<int>(what)]) + " " + when.debugDescription();
}

} // namespace tarnivo

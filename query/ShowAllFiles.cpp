/*
 * Accepts whatever result it is given without looking at it, so the command itself excludes
 * nothing; as it holds no settings, a copy is simply a new instance, and one instance can replace
 * another.
 */
#include "query/ShowAllFiles.h"

namespace tarnivo {

CommandApplyResult ShowAllFiles::commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                                 const QueryContainer&)
{
    return CommandApplyResult::accept;
}

bool ShowAllFiles::isReplaceableWith(const Command& otherCmd) const
{
    return dynamic_cast<const ShowAllFiles*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> ShowAllFiles::copy() const
{
    return std::make_shared<ShowAllFiles>();
}

std::optional<AvailableHelpFileNames> ShowAllFiles::helpFileName() const
{
    return std::nullopt;
}

std::shared_ptr<Command> ShowAllFilesFactory::create(const std::string&, const CommandArgs&,
                                                     const CommandFlags&) const
{
    return std::make_shared<ShowAllFiles>();
}

} // namespace tarnivo

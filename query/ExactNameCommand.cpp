/*
 * Accepts every item it is applied to and carries no settings, so any two of these commands can
 * replace each other and a copy is simply a new one.
 */
#include "query/ExactNameCommand.h"

namespace tarnivo {

CommandApplyResult ExactNameCommand::commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                                     const QueryContainer&)
{
    return CommandApplyResult::accept;
}

bool ExactNameCommand::isReplaceableWith(const Command& otherCmd) const
{
    return dynamic_cast<const ExactNameCommand*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> ExactNameCommand::copy() const
{
    return std::make_shared<ExactNameCommand>();
}

std::optional<AvailableHelpFileNames> ExactNameCommand::helpFileName() const
{
    return static_cast<AvailableHelpFileNames>(6); // "Exact Names.rtf"
}

// Name, arguments and flags are all ignored, so no input makes this return null.
std::shared_ptr<Command> ExactNameCommandFactory::create(const std::string&, const CommandArgs&,
                                                         const CommandFlags&) const
{
    return std::make_shared<ExactNameCommand>();
}

} // namespace tarnivo

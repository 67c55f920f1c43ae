/*
 * Accepts every result unseen, so the command by itself drops nothing, and tells and duplicates
 * commands by type alone, as there are no settings to compare or carry over.
 */
#include "query/CaseSensitive.h"

namespace tarnivo {

CommandApplyResult CaseSensitive::commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                                  const QueryContainer&)
{
    return CommandApplyResult::accept;
}

bool CaseSensitive::isReplaceableWith(const Command& otherCmd) const
{
    // The pointer cast gives null for any other kind of command, which makes the answer false.
    return dynamic_cast<const CaseSensitive*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> CaseSensitive::copy() const
{
    return std::make_shared<CaseSensitive>();
}

std::optional<AvailableHelpFileNames> CaseSensitive::helpFileName() const
{
    return static_cast<AvailableHelpFileNames>(1); // "Case Sensitivity.rtf"
}

std::shared_ptr<Command> CaseSensitiveFactory::create(const std::string&, const CommandArgs&,
                                                      const CommandFlags&) const
{
    return std::make_shared<CaseSensitive>();
}

} // namespace tarnivo

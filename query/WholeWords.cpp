/*
 * Gives the flag command its behaviour: it accepts every result it is applied to, so it removes
 * nothing by itself. It carries no state, which is why the copy and the factory both return a
 * newly made object.
 */
#include "query/WholeWords.h"

namespace tarnivo {

CommandApplyResult WholeWords::commandImpApply(SearchResult&, SearchDataSourceDelegate*,
                                               const QueryContainer&)
{
    return CommandApplyResult::accept;
}

bool WholeWords::isReplaceableWith(const Command& otherCmd) const
{
    // Decided by type alone, since two of these commands have no differing content.
    return dynamic_cast<const WholeWords*>(&otherCmd) != nullptr;
}

std::shared_ptr<Command> WholeWords::copy() const
{
    return std::make_shared<WholeWords>();
}

std::optional<AvailableHelpFileNames> WholeWords::helpFileName() const
{
    return static_cast<AvailableHelpFileNames>(2); // "Whole Words.rtf"
}

std::shared_ptr<Command> WholeWordsFactory::create(const std::string&, const CommandArgs&,
                                                   const CommandFlags&) const
{
    return std::make_shared<WholeWords>();
}

} // namespace tarnivo

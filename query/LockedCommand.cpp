#include "query/LockedCommand.h"

#include "protocol/SearchResult.h"

namespace tarnivo {

CommandApplyResult LockedCommand::commandImpApply(SearchResult& to, SearchDataSourceDelegate*, const QueryContainer&)
{
    const bool locked = reader(to.path).value_or(false);
    return locked != inverted ? CommandApplyResult::accept : CommandApplyResult::exclude;
}

bool LockedCommand::isReplaceableWith(const Command& otherCmd) const
{
    const auto* other = dynamic_cast<const LockedCommand*>(&otherCmd);
    return other && other->inverted == inverted;
}

std::shared_ptr<Command> LockedCommand::copy() const
{
    return std::make_shared<LockedCommand>(inverted, reader);
}

std::optional<AvailableHelpFileNames> LockedCommand::helpFileName() const
{
    return AvailableHelpFileNames::locked;
}

std::shared_ptr<Command> LockedCommandFactory::create(const std::string& commandName, const CommandArgs&,
                                                      const CommandFlags&) const
{
    return std::make_shared<LockedCommand>(commandName == "lockedExcluding");
}

std::shared_ptr<CommandRowEditorView> LockedCommand::commandRowEditorView()
{
    return std::make_shared<BoundCommandRow>(std::vector<BoundCommandRow::Binding>{
        BoundCommandRow::choice(
            "", {"is locked", "is not locked"}, 0, [this] { return std::int64_t(inverted); },
            [this](std::int64_t index) { inverted = index == 1; }),
    });
}

} // namespace tarnivo

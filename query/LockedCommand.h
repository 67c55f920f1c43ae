#pragma once

#include "platform/fs/FileFlags.h"
#include "query/Command.h"
#include "query/CommandFactory.h"

namespace tarnivo {

// Keeps the locked items (immutable flag set), or with `inverted` the others; a flag that cannot be read
// counts as not locked.
class LockedCommand final : public CommandBase {
  public:
    explicit LockedCommand(bool inverted, ImmutableFlagReader reader = isUserImmutable)
        : CommandBase({.supportsBooleanCombination = true}), inverted(inverted), reader(std::move(reader))
    {
    }

    // Bound to the editor row.
    bool inverted = false;

    std::string commandToString() const override { return inverted ? "not locked" : "locked"; }
    std::string commandExample() const override { return inverted ? "**not locked**" : "**locked**"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

  private:
    ImmutableFlagReader reader;
};

class LockedCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"locked", "lockedExcluding"}; }
    // "lockedExcluding" makes the inverted form.
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo

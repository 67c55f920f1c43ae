#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"

namespace tarnivo {

// Makes a name word match only an item whose whole name it is.
class ExactNameCommand final : public CommandBase {
  public:
    std::string commandToString() const override { return "exact"; }
    std::string commandExample() const override { return "exact"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return {}; }
};

// Makes a ExactNameCommand whatever the values and flags.
class ExactNameCommandFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"exact"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo

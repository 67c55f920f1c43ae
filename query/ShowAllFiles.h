#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"

namespace tarnivo {

// Lets a query without name words list every item of its location.
class ShowAllFiles final : public CommandBase {
  public:
    std::string commandToString() const override { return "show all files"; }
    std::string commandExample() const override { return "show all files"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return {}; }
};

// Makes a ShowAllFiles whatever the values and flags.
class ShowAllFilesFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"showAllFiles"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo

#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"

namespace tarnivo {

// Makes plain name words match only whole words of a name.
class WholeWords final : public CommandBase {
  public:
    std::string commandToString() const override { return "whole words"; }
    std::string commandExample() const override { return "whole words"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return {}; }
};

// Makes a WholeWords whatever the values and flags.
class WholeWordsFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"wholeWords"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo

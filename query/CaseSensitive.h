#pragma once

#include "query/Command.h"
#include "query/CommandFactory.h"

namespace tarnivo {

// Makes the name words match in the case in which they were typed.
class CaseSensitive final : public CommandBase {
  public:
    std::string commandToString() const override { return "case sensitive"; }
    std::string commandExample() const override { return "case sensitive"; }
    CommandApplyResult commandImpApply(SearchResult& to, SearchDataSourceDelegate* feedback,
                                       const QueryContainer& forQuery) override;
    bool commandIsOnlyAFilter() const override { return true; }
    bool isReplaceableWith(const Command& otherCmd) const override;
    std::shared_ptr<Command> copy() const override;
    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return {}; }
};

// Makes a CaseSensitive whatever the values and flags.
class CaseSensitiveFactory final : public CommandFactory {
  public:
    std::vector<std::string> commandNames() const override { return {"caseSensitive"}; }
    std::shared_ptr<Command> create(const std::string& commandName, const CommandArgs& args,
                                    const CommandFlags& flags) const override;
};

} // namespace tarnivo

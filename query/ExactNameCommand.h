#pragma once

#include "query/FlagCommand.h"

namespace tarnivo {

// Makes a name word match only an item whose whole name it is.
class ExactNameCommand final : public FlagCommand<ExactNameCommand> {
  public:
    static constexpr std::string_view text = "exact";
    static constexpr std::string_view commandName = "exact";

    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override
    {
        return std::make_shared<BoundCommandRow>(
            std::vector<BoundCommandRow::Binding>{BoundCommandRow::label("The name in the query will be matched exactly with the results.")});
    }
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::exactNames;
    }
};

using ExactNameCommandFactory = FlagCommandFactory<ExactNameCommand>;

} // namespace tarnivo

#pragma once

#include "query/CommandRoles.h"
#include "query/FlagCommand.h"

namespace tarnivo {

// Judges nothing: its presence makes the search keep invisible items, items inside packages and items in
// system folders. It is only a filter, so alone it does not make a query word-based.
class ShowInvisibleItems final : public FlagCommand<ShowInvisibleItems>, public CommandWithRole {
  public:
    static constexpr std::string_view text = "show invisible items";
    static constexpr std::string_view commandName = "showInvisibleItems";

    ShowInvisibleItems() : FlagCommand({.isOnlyAFilter = true}) {}

    CommandRole commandRole() const override { return CommandRole::showInvisibleItems; }
    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override
    {
        return std::make_shared<BoundCommandRow>(
            std::vector<BoundCommandRow::Binding>{BoundCommandRow::label("Search will include invisible items")});
    }
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::showInvisibleItems;
    }
};

using ShowInvisibleItemsFactory = FlagCommandFactory<ShowInvisibleItems>;

} // namespace tarnivo

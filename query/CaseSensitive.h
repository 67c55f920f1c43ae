/*
 * Describes a query command without settings through its fixed phrase, name and traits and an
 * editor row holding one line of text.
 */
#pragma once

#include "query/FlagCommand.h"

namespace tarnivo {

// Makes the name words match in the case in which they were typed.
class CaseSensitive final : public FlagCommand<CaseSensitive> {
  public:
    static constexpr std::string_view text = "case sensitive";
    static constexpr std::string_view commandName = "caseSensitive";

    // The traits not named stay false, so word-based engines still run and the command cannot be
    // an operand of "or" or NOT.
    CaseSensitive() : FlagCommand({.isOnlyAFilter = true}) {}

    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override
    {
        return std::make_shared<BoundCommandRow>(
            std::vector<BoundCommandRow::Binding>{BoundCommandRow::label("Search will be case sensitive")});
    }
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::caseSensitivity;
    }
};

using CaseSensitiveFactory = FlagCommandFactory<CaseSensitive>;

} // namespace tarnivo

/*
 * Defines a flag command by handing the class to FlagCommand as its own template argument, leaving
 * just its texts, editor row and help page to be stated here.
 */
#pragma once

#include "query/FlagCommand.h"

namespace tarnivo {

// Makes plain name words match only whole words of a name.
class WholeWords final : public FlagCommand<WholeWords> {
  public:
    static constexpr std::string_view text = "whole words";
    static constexpr std::string_view commandName = "wholeWords";

    std::shared_ptr<CommandRowEditorView> commandRowEditorView() override
    {
        // The row's single binding is a label, which explains the flag and offers no value to
        // edit.
        return std::make_shared<BoundCommandRow>(
            std::vector<BoundCommandRow::Binding>{BoundCommandRow::label("The words in the query will be matched with whole words in the results.")});
    }
    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return AvailableHelpFileNames::wholeWords;
    }
};

using WholeWordsFactory = FlagCommandFactory<WholeWords>;

} // namespace tarnivo

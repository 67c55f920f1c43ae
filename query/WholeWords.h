#pragma once

#include "query/FlagCommand.h"

namespace tarnivo {

// Makes plain name words match only whole words of a name.
class WholeWords final : public FlagCommand<WholeWords> {
  public:
    static constexpr std::string_view text = "whole words";
    static constexpr std::string_view commandName = "wholeWords";

    std::optional<AvailableHelpFileNames> helpFileName() const override
    {
        return static_cast<AvailableHelpFileNames>(2); // "Whole Words.rtf"
    }
};

using WholeWordsFactory = FlagCommandFactory<WholeWords>;

} // namespace tarnivo

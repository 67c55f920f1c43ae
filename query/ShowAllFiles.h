#pragma once

#include "query/FlagCommand.h"

namespace tarnivo {

// Lets a query without name words list every item of its location.
class ShowAllFiles final : public FlagCommand<ShowAllFiles> {
  public:
    static constexpr std::string_view text = "show all files";
    static constexpr std::string_view commandName = "showAllFiles";

    std::optional<AvailableHelpFileNames> helpFileName() const override { return std::nullopt; }
};

using ShowAllFilesFactory = FlagCommandFactory<ShowAllFiles>;

} // namespace tarnivo

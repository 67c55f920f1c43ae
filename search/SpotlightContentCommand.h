#pragma once

#include "query/Command.h"

#include "core/ChangeObservers.h"
#include "core/Locked.h"

#include <string>

namespace tarnivo {

// What the metadata-index commands share: the text the user gave, edited by the row editor on the main
// thread and read by the command's engine on its own thread.
class SpotlightContentCommand : public CommandBase {
  public:
    std::string content() const { return content_.value(); }
    // Tells the observers (main thread only).
    void setContent(std::string content);
    ChangeObservers& contentObservers() { return observers; }

    std::optional<AvailableHelpFileNames> helpFileName() const override;
    std::string debugDescription() const override { return commandToString(); }

  protected:
    explicit SpotlightContentCommand(std::string content) : content_(std::move(content)) {}

  private:
    Locked<std::string> content_;
    ChangeObservers observers;
};

} // namespace tarnivo

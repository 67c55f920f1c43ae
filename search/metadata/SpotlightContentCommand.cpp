#include "search/metadata/SpotlightContentCommand.h"

namespace tarnivo {

void SpotlightContentCommand::setContent(std::string content)
{
    content_.access([&](std::string& value) { value = std::move(content); });
    observers.notify();
}

std::optional<AvailableHelpFileNames> SpotlightContentCommand::helpFileName() const
{
    return static_cast<AvailableHelpFileNames>(18); // "Spotlight.rtf"
}

} // namespace tarnivo

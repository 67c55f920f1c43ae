#include "shell/ui/EntryPoints.h"

#include "core/LogFunc.h"
#include "platform/desktop/ui/Workspace.h"

namespace tarnivo {

EntryPoints& EntryPoints::shared()
{
    static EntryPoints* entryPoints = new EntryPoints();
    return *entryPoints;
}

void EntryPoints::handleURL(const std::string& text)
{
    auto request = parseQueryURL(text);
    if (request && searchInQueryWindow)
        searchInQueryWindow(*request);
}

void EntryPoints::openFiles(const std::vector<std::filesystem::path>& files)
{
    for (const auto& file : files)
        Workspace::open(file);
}

void EntryPoints::ensureQueryWindowIsOpen()
{
    LogFunc("");
    wasActivatedByHelper = true;
}

} // namespace tarnivo

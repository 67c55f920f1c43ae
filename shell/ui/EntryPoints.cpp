/*
 * Turns requests from outside into calls of the handlers that the launch installs. A request whose
 * handler is not set yet is dropped, not queued. Opening files needs no handler and goes straight
 * to the desktop.
 */
#include "shell/ui/EntryPoints.h"

#include "core/LogFunc.h"
#include "platform/desktop/ui/Workspace.h"

namespace tarnivo {

EntryPoints& EntryPoints::shared()
{
    // Allocated once and not deleted, so the handlers and what they captured are not torn down
    // among the static objects at exit.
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

namespace {

std::vector<std::string> absolutePaths(const std::vector<std::string>& paths)
{
    std::vector<std::string> absolute;
    for (const auto& path : paths) {
        // Resolving a relative path here would use this process's working folder, not the
        // caller's.
        if (std::filesystem::path(path).is_absolute())
            absolute.push_back(path);
        else
            LogFunc("not an absolute path, skipped: " + path);
    }
    return absolute;
}

} // namespace

void EntryPoints::serviceShowAdvancedInfo(const std::vector<std::string>& paths)
{
    LogFunc("");
    if (!showAdvancedInfo)
        return;
    for (const auto& path : absolutePaths(paths))
        showAdvancedInfo(path);
}

void EntryPoints::serviceSearchUsingText(const std::string& text)
{
    LogFunc("");
    if (searchUsingText)
        searchUsingText(text);
}

void EntryPoints::serviceSearchInside(const std::vector<std::string>& folders)
{
    LogFunc("");
    // All folders go over in one call, unlike the one call per file above.
    if (searchInside)
        searchInside(absolutePaths(folders));
}

void EntryPoints::ensureQueryWindowIsOpen()
{
    LogFunc("");
    wasActivatedByHelper = true;
}

} // namespace tarnivo

#include "app/AppServices.h"

#include "app/SettingsWindow.h"
#include "caches/index/ContentIndexServices.h"
#include "inspector/ui/ImagePixelSize.h"
#include "platform/types/TypeRegistry.h"
#include "results/UINodeModel.h"
#include "search/SearchManager.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {

void AppServices::install()
{
    // Cache builds pause while a search runs or new rows wait for their checks.
    auto& caches = ContentIndexServices::shared();
    caches.anySearchesInProgress = [] { return SearchManager::anySearchesInProgress(); };
    caches.anyNewlyVisibleNodes = [] { return UINodeModel::anyNewlyVisibleNodes(); };
}

QueryWindowController::Environment
AppServices::queryWindows(std::shared_ptr<const SettingsWindow::Environment> settings)
{
    QueryWindowController::Environment windows;
    // A window's rows size folders at background priority while any search runs.
    windows.content.anySearchesInProgress = [] { return SearchManager::anySearchesInProgress(); };
    // The inspector measures images with Qt's readers and names the type of a file's extension.
    auto& inspector = windows.content.inspector;
    inspector.imagePixelSize = [](const std::string& path) { return imagePixelSize(path); };
    inspector.typeIdentifier = [](const std::string& path) {
        const auto dot = path.find_last_of("./");
        if (dot == std::string::npos || path[dot] != '.')
            return std::optional<std::string>();
        return TypeRegistry::shared().preferredIdentifierForExtension(std::string_view(path).substr(dot + 1),
                                                                      "public.data");
    };
    // The history menus' hint leads to the switch that keeps history.
    windows.showHistoryPreferences = [settings] { SettingsWindow::show(*settings)->select("General"); };
    return windows;
}

} // namespace tarnivo

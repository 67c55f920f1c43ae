#include "app/AppServices.h"

#include "app/SettingsWindow.h"
#include "caches/index/ContentIndexServices.h"
#include "core/ui/ErrorAlert.h"
#include "inspector/ui/ImagePixelSize.h"
#include "platform/types/TypeRegistry.h"
#include "results/UINodeModel.h"
#include "search/SearchManager.h"
#include "sidebar/HistoryController.h"
#include "window/ui/QueryWindowController.h"

namespace tarnivo {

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
    // Query fields complete from the user's history, which reloads whenever it changes.
    windows.field.historyQueries = [] { return HistoryController::shared().queries(); };
    // The history menus' hint leads to the switch that keeps history.
    windows.showHistoryPreferences = [settings] { SettingsWindow::show(*settings)->select("General"); };
    windows.showColumnPreferences = [settings] { SettingsWindow::show(*settings)->select("Columns"); };
    return windows;
}

std::shared_ptr<ContentIndexServices>
AppServices::cacheServices(std::shared_ptr<ScrivletXPC> extraction,
                           std::optional<std::chrono::system_clock::time_point> launchDate)
{
    auto caches = std::make_shared<ContentIndexServices>(ContentIndexServices::real());
    caches->launchDate = launchDate;
    caches->anySearchesInProgress = [] { return SearchManager::anySearchesInProgress(); };
    caches->anyNewlyVisibleNodes = [] { return UINodeModel::anyNewlyVisibleNodes(); };
    caches->showErrorAlert = [](const Error& error) { GuruMeditation::showErrorAlert(error); };
    if (extraction)
        caches->useExtraction(std::move(extraction));
    return caches;
}

} // namespace tarnivo

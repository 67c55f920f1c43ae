#include "app/AppServices.h"

#include "caches/index/ContentIndexServices.h"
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
    // A window's rows size folders at background priority while any search runs.
    QueryWindowController::environment().content.anySearchesInProgress = [] {
        return SearchManager::anySearchesInProgress();
    };
}

} // namespace tarnivo

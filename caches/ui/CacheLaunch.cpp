#include "caches/ui/CacheLaunch.h"

#include "caches/index/ContentIndexManager.h"
#include "caches/index/ContentIndexServices.h"
#include "caches/ui/QtContentIndexPrompts.h"
#include "core/ui/ErrorAlert.h"

namespace tarnivo::CacheLaunch {

void install(std::function<bool()> isShiftHeld, std::function<void()> openCacheSettings)
{
    ContentIndexPrompts::setShared(std::make_shared<QtContentIndexPrompts>(std::move(openCacheSettings)));
    ContentIndexServices::shared().showErrorAlert = [](const Error& error) { GuruMeditation::showErrorAlert(error); };
    ContentIndexManager::setShiftHeldTest(std::move(isShiftHeld));
}

} // namespace tarnivo::CacheLaunch

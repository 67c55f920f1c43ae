/*
 * Moves each callback into its process-wide hook, one wrapped in a new Qt prompts object;
 * install() itself calls neither of them.
 */
#include "caches/ui/CacheLaunch.h"

#include "caches/index/ContentIndexManager.h"
#include "caches/ui/QtContentIndexPrompts.h"

namespace tarnivo::CacheLaunch {

void install(std::function<bool()> isShiftHeld, std::function<void()> openCacheSettings)
{
    ContentIndexPrompts::setShared(std::make_shared<QtContentIndexPrompts>(std::move(openCacheSettings)));
    ContentIndexManager::setShiftHeldTest(std::move(isShiftHeld));
}

} // namespace tarnivo::CacheLaunch

#pragma once

#include <functional>

namespace tarnivo::CacheLaunch {

// At launch, before the cache registry is first used (main thread, the Qt application made): the
// caches' alerts and panels become Qt dialogs; `isShiftHeld` tells
// the registry's creation whether Shift is held (which empties the saved list), and
// `openCacheSettings` shows the caching settings when the legacy-cache alert asks for them. Process-wide:
// it fills the hooks of the one cache registry (`ContentIndexManager::shared()`).
void install(std::function<bool()> isShiftHeld, std::function<void()> openCacheSettings = {});

} // namespace tarnivo::CacheLaunch

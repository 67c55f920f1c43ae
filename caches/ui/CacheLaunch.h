#pragma once

#include <functional>

namespace tarnivo::CacheLaunch {

// At launch, before the cache registry is first used (main thread, the Qt application made): the
// caches' alerts and panels become Qt dialogs, their errors the error alert, and a Shift key held
// at the registry's creation is read from the keyboard. `openCacheSettings` shows the caching
// settings when the legacy-cache alert asks for them.
void install(std::function<void()> openCacheSettings = {});

} // namespace tarnivo::CacheLaunch

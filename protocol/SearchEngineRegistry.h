#pragma once

#include "protocol/SearchDataSource.h"

#include <functional>
#include <memory>
#include <vector>

namespace tarnivo {

// The engines one search manager owns, made when the manager is made.
struct SearchEngines {
    // The "show apps" engine (shared by every manager), then the metadata-index content engine.
    std::vector<std::shared_ptr<SearchDataSource>> commandBasedDataSources;
    // The content-cache search, the live name-cache search, the file-system engine, then the default
    // metadata-index file search.
    std::vector<std::shared_ptr<SearchDataSource>> fileSystemSearchDataSources;
};

// Where the engines of the application plug in. Each slot holds at most one maker; a slot without one is
// left out of every search, so a manager runs whatever has been registered.
class SearchEngineRegistry {
  public:
    enum class Slot { showApps, spotlightContent, contentIndex, liveNameCache, fileSystem, spotlightFile };
    using Maker = std::function<std::shared_ptr<SearchDataSource>()>;

    // Replaces the slot's maker; an empty maker clears the slot.
    static void registerEngine(Slot slot, Maker maker);
    // A fresh set: every registered maker called once, in slot order.
    static SearchEngines makeEngines();
};

} // namespace tarnivo

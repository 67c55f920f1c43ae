/*
 * Keeps one table of engine makers for the whole process, filled by registration and read when a
 * set of engines is made.
 */
#include "protocol/SearchEngineRegistry.h"

#include "core/Locked.h"

#include <array>

namespace tarnivo {

namespace {
// Must equal the number of Slot cases, as a slot's number indexes the table unchecked.
constexpr std::size_t slotCount = 6;

Locked<std::array<SearchEngineRegistry::Maker, slotCount>>& makers()
{
    static Locked<std::array<SearchEngineRegistry::Maker, slotCount>> table;
    return table;
}
} // namespace

void SearchEngineRegistry::registerEngine(Slot slot, Maker maker)
{
    makers().access([&](auto& table) { table[static_cast<std::size_t>(slot)] = std::move(maker); });
}

SearchEngines SearchEngineRegistry::makeEngines()
{
    // The makers run from a local copy, so a registration made meanwhile does not alter this set.
    auto table = makers().value();
    SearchEngines engines;
    auto make = [&](Slot slot, std::vector<std::shared_ptr<SearchDataSource>>& into) {
        // A maker that returns null is skipped like an empty slot.
        if (const auto& maker = table[static_cast<std::size_t>(slot)])
            if (auto engine = maker())
                into.push_back(std::move(engine));
    };
    make(Slot::showApps, engines.commandBasedDataSources);
    make(Slot::spotlightContent, engines.commandBasedDataSources);
    make(Slot::contentIndex, engines.fileSystemSearchDataSources);
    make(Slot::liveNameCache, engines.fileSystemSearchDataSources);
    make(Slot::fileSystem, engines.fileSystemSearchDataSources);
    make(Slot::spotlightFile, engines.fileSystemSearchDataSources);
    return engines;
}

} // namespace tarnivo

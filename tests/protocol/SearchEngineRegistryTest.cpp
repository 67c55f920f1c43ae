/*
 * Checks that `SearchEngineRegistry` turns the factories registered per slot into two lists of
 * engines, one driven by commands and one for file system searches. The registry is reached
 * through static calls, so what one test registers stays for the next.
 */
#include "protocol/SearchEngineRegistry.h"

#include "tests/query/QueryTestSupport.h"

#include <gtest/gtest.h>

using namespace tarnivo;
using namespace tarnivo::testing;

TEST(SearchEngineRegistry, MakesTheRegisteredEnginesInSlotOrder)
{
    using Slot = SearchEngineRegistry::Slot;
    auto shared = std::make_shared<ScriptedEngine>(SearchResultSupplier::showAppsCmd);
    // Registered before the file system slot but expected after it, so the order must come from
    // the slot.
    SearchEngineRegistry::registerEngine(Slot::spotlightFile, [] {
        return std::make_shared<ScriptedEngine>(SearchResultSupplier::spotlight);
    });
    SearchEngineRegistry::registerEngine(
        Slot::fileSystem, [] { return std::make_shared<ScriptedEngine>(SearchResultSupplier::fileSystem); });
    // This factory returns the same object on each call, whereas the other two build a new one.
    // The registry must therefore call the factories every time and not keep their results.
    SearchEngineRegistry::registerEngine(Slot::showApps, [shared] { return shared; });

    auto first = SearchEngineRegistry::makeEngines();
    auto second = SearchEngineRegistry::makeEngines();
    ASSERT_EQ(first.commandBasedDataSources.size(), 1u);
    ASSERT_EQ(first.fileSystemSearchDataSources.size(), 2u);
    EXPECT_EQ(first.commandBasedDataSources[0], shared);
    EXPECT_EQ(second.commandBasedDataSources[0], shared); // the one shared engine
    EXPECT_EQ(first.fileSystemSearchDataSources[0]->type(), SearchResultSupplier::fileSystem);
    EXPECT_EQ(first.fileSystemSearchDataSources[1]->type(), SearchResultSupplier::spotlight);
    EXPECT_NE(first.fileSystemSearchDataSources[0],
              second.fileSystemSearchDataSources[0]); // made per manager

    // An empty function clears a slot. This also keeps the scripted engines from reaching later
    // tests in the same process.
    for (auto slot : {Slot::showApps, Slot::fileSystem, Slot::spotlightFile})
        SearchEngineRegistry::registerEngine(slot, {});
    auto none = SearchEngineRegistry::makeEngines();
    EXPECT_TRUE(none.commandBasedDataSources.empty());
    EXPECT_TRUE(none.fileSystemSearchDataSources.empty());
}

#pragma once

#include <memory>

#include "core/DefaultsStore.h"
#include "core/Preferences.h"
#include "tests/core/DefaultsTestSupport.h"
#include "tests/core/UtilsTestSupport.h"
#include "tests/query/DateTestSupport.h"

namespace tarnivo::test {

// A defaults file of its own with the registered defaults, a main queue to pump, and a fixed time,
// locale and zone.
struct ListsFixture {
    ListsFixture() { Preferences::startup(std::nullopt, *store); }

    TempFolder folder;
    std::unique_ptr<DefaultsStore> store = std::make_unique<DefaultsStore>(defaultsFile(folder));
    ScopedRunLoop loop;
    testing::DateEnvironment dates{"en_US", "Europe/Berlin", "2026-03-10 12:00"};

    // A second store on the same file, as another object of the same process would see it after a restart
    // (once the first has written what it holds).
    std::unique_ptr<DefaultsStore> reopened() const
    {
        store->flush();
        return std::make_unique<DefaultsStore>(defaultsFile(folder));
    }
};

} // namespace tarnivo::test

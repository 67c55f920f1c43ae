#pragma once

#include "core/Clock.h"
#include "core/DefaultsStore.h"
#include "core/MainQueue.h"
#include "core/RunLoop.h"
#include "search/fs/FSCILiveManager.h"
#include "protocol/SearchResult.h"
#include "tests/platform_fs/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarnivo::testing {

// A private tree, defaults, live caches on a manual clock, and a run loop bound as the main queue:
// what the file-name engines' tests share.
class FileEngineFixture : public ::testing::Test {
  protected:
    FileEngineFixture() { MainQueue::bind(loop); }
    ~FileEngineFixture() override
    {
        loop->runUntilIdle();
        MainQueue::unbind();
    }

    // The results' paths relative to `base`, each with "/" when a folder, sorted; every result must
    // come from `supplier`.
    static std::vector<std::string> relativePaths(const std::vector<SearchResult>& results,
                                                  const std::filesystem::path& base,
                                                  SearchResultSupplier supplier)
    {
        std::vector<std::string> paths;
        for (const SearchResult& r : results) {
            EXPECT_EQ(r.searchResultSuppliedBy, supplier);
            paths.push_back(std::filesystem::path(r.path).lexically_relative(base).string() +
                            (r.isDirectory ? "/" : ""));
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    TempTree tree;
    const std::filesystem::path root = tree.path("tree");
    DefaultsStore defaults{tree.path("defaults.json")};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FSCILiveManager> caches = std::make_shared<FSCILiveManager>(clock);
    std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
};

} // namespace tarnivo::testing

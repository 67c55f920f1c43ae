#pragma once

#include "core/OperationQueue.h"
#include "platform/fs/FSUtilities.h"
#include "protocol/SearchDataSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnivo {

class FSCILive;
class FSCILiveManager;

// Answers a word search from the live name caches that earlier crawls filled: no folder is read, each
// cached path that passes the location and name tests is checked with one lstat.
class FSCILiveSearch final : public SearchDataSource {
  public:
    // What lstat says of one path (the link itself, not its target).
    struct LStatAttrs {
        bool isDirectory = false;
        std::uint64_t size = 0;
        std::int64_t modificationTime = 0;
        std::int64_t creationTime = 0; // 0 where the file system keeps no birth time
        std::int64_t accessTime = 0;
    };

    // `liveCaches`: the caches it serves from; `fsUtilities`, whose path profile writes the results'
    // paths: the running system's unless a test gives its own.
    explicit FSCILiveSearch(std::shared_ptr<FSCILiveManager> liveCaches,
                            FSUtilities& fsUtilities = FSUtilities::shared());

    std::string debugDescription() const override { return "FSCILiveSearch"; }
    SearchResultSupplier type() const override { return SearchResultSupplier::FSCILiveSearch; }
    void search(const SearchQuery& query, SearchDataSourceDelegate& handler) override;
    void searchShouldStop() override { userCanceled = true; }

    void serve(FSCILive& cache, const std::vector<std::string>& locationPaths, const SearchQuery& query,
               SearchDataSourceDelegate& handler);

    static bool path(const std::string& path, const std::vector<std::string>& isWithinAnyOf);
    static std::optional<LStatAttrs> lstatAttrs(const std::string& path);

  private:
    bool keepGoing(const SearchDataSourceDelegate& handler) const;

    const std::shared_ptr<FSCILiveManager> liveCaches;
    FSUtilities& fsUtilities;
    std::atomic<bool> userCanceled{false};
    // The helpers that stat candidates beside the search's own thread; threads only while it runs.
    static constexpr std::size_t statHelpers = 3;
    OperationQueue statQueue{static_cast<int>(statHelpers), "FSCILiveSearch stat"};
};

} // namespace tarnivo

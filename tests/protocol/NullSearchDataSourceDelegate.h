#pragma once

#include "protocol/SearchDataSourceDelegate.h"

#include <atomic>

namespace tarnivo {

// A delegate for tests that ignores every report; its two flags are set by its owner.
class NullSearchDataSourceDelegate : public SearchDataSourceDelegate {
  public:
    std::atomic<bool> stop{false};
    std::atomic<bool> showHidden{false};

    bool shouldStop() const override { return stop; }
    bool showHiddenItems() const override { return showHidden; }
    void supplySearchResults(std::vector<SearchResult>, const SearchDataSource&) override {}
    void supplyIncreaseNumberOfFilesContentSearched(std::int64_t) override {}
    void supplySearchedDirectoriesProgress(std::int64_t) override {}
    void searchingInsideFile(const std::string&, bool, float) override {}
    void searchInvalidQuery() override {}
};

} // namespace tarnivo

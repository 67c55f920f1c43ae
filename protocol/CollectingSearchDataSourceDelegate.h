#pragma once

#include "core/Locked.h"
#include "protocol/SearchDataSourceDelegate.h"
#include "protocol/SearchResult.h"

#include <functional>

namespace tarnivo {

// Keeps the results an engine reports, so that one engine can be run to completion and its results read
// afterwards. Progress, file and invalid-query reports are ignored.
class CollectingSearchDataSourceDelegate : public SearchDataSourceDelegate {
  public:
    CollectingSearchDataSourceDelegate(bool showHiddenItems, std::function<bool()> stopProvider)
        : stopProvider(std::move(stopProvider)), showHidden(showHiddenItems)
    {
    }

    bool shouldStop() const override { return stopProvider(); }
    bool showHiddenItems() const override { return showHidden; }
    void supplySearchResults(std::vector<SearchResult> results, const SearchDataSource&) override
    {
        collected.access([&](std::vector<SearchResult>& list) {
            list.insert(list.end(), std::make_move_iterator(results.begin()),
                        std::make_move_iterator(results.end()));
        });
    }
    void supplyIncreaseNumberOfFilesContentSearched(std::int64_t) override {}
    void supplySearchedDirectoriesProgress(std::int64_t) override {}
    void searchingInsideFile(const std::string&, bool, float) override {}
    void searchInvalidQuery() override {}

    std::vector<SearchResult> results() const { return collected.value(); }

    Locked<std::vector<SearchResult>> collected{std::vector<SearchResult>{}};
    std::function<bool()> stopProvider;

  private:
    bool showHidden;
};

} // namespace tarnivo
